// How light the page is, measured by hand (not one of the tests): it serves
// build-web/ with web/serve.mjs, opens the page in Debian's headless Chromium
// (playwright-core) and prints, for the page as serve.mjs sends it
//   - the first frame after navigation, with an empty cache and on a repeat visit;
//   - the script files each visit fetches, and the bytes the server sent;
//   - the CPU time of Chromium's processes over 10 s with the game at rest on an
//     empty board, less an about:blank tab's, beside the desktop game's plus its
//     Xvfb's over the same 10 s;
//   - the same for pages that only animate (nothing of the game): Chromium's
//     own floor for 60 frames a second, and beside it, in the same run, the
//     game at rest, with the frames it shows a second;
//   - the time from a click's release to the computer's blue disc on the canvas.
// Other work on the machine changes every figure: it prints the load average.
//   KANDREL_SITE=build-web NODE_PATH=build-web/npm/node_modules \
//     node tests/web/bench.cjs [--desktop build/game/kandrel] [--moves 20]
//       [--only first|idle|floor|reply]
// scripts/web.sh installs playwright-core into build-web/npm; the desktop game
// is built with `cmake --build build --target kandrel`.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { serveSite, startCounter } = require('./serve.cjs');
const { readBoard } = require('./canvas.cjs');

const site = process.env.KANDREL_SITE || path.join(__dirname, '../../build-web');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const desktopGame = option('--desktop', null);
const moves = Number(option('--moves', 20));
const only = option('--only', null);
const IDLE_SECONDS = 10;
const W = 560, H = 480, CELL = 80;

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const median = list => {
  const sorted = [...list].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = value => `${value.toFixed(0)} ms`;
const load = () => os.loadavg().map(v => v.toFixed(2)).join(' ');

// --- Processes and their CPU time ---

const TICKS = 100; // clock ticks a second (getconf CLK_TCK)

function stat(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return { ppid: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) / TICKS };
  } catch {
    return null; // gone meanwhile
  }
}

// The process and everything it started, with the CPU time each has used.
function kind(pid) {
  try {
    const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    return /--type=([\w-]+)/.exec(command)?.[1] || 'browser';
  } catch {
    return 'gone';
  }
}

function tree(root) {
  const all = new Map();
  for (const name of fs.readdirSync('/proc'))
    if (/^\d+$/.test(name)) {
      const s = stat(name);
      if (s)
        all.set(Number(name), s);
    }
  const pids = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, s] of all)
      if (!pids.has(pid) && pids.has(s.ppid)) {
        pids.add(pid);
        grew = true;
      }
  }
  return [...pids].filter(pid => all.has(pid)).map(pid => ({ pid, cpu: all.get(pid).cpu }));
}

// Chromium's processes: the browser (a child of this node) and all below it.
function chromiumRoot() {
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name) || stat(name)?.ppid !== process.pid)
      continue;
    try {
      const command = fs.readFileSync(`/proc/${name}/cmdline`, 'utf8');
      if (command.includes('chromium'))
        return Number(name);
    } catch {}
  }
  throw new Error('no Chromium process under this one');
}

// CPU seconds used over `seconds` by each group of processes, measured over
// the same stretch of time, and by each of its processes (Chromium's named by
// their type). A group is a function returning its pids' times.
async function cpuOver(seconds, groups) {
  const before = groups.map(group => new Map(group().map(p => [p.pid, p.cpu])));
  await sleep(seconds * 1000);
  return groups.map((group, i) => {
    const used = group().map(p => ({ pid: p.pid, cpu: p.cpu - (before[i].get(p.pid) ?? 0) }));
    const kinds = used.filter(p => p.cpu > 0).map(p => `${kind(p.pid)} ${p.cpu.toFixed(2)}`);
    return { cpu: used.reduce((sum, p) => sum + p.cpu, 0), kinds: kinds.join(', ') };
  });
}

// --- The servers ---

const children = [];

// web/serve.mjs with its `flags`, behind a proxy that counts what it sends.
async function startServer(...flags) {
  const server = await serveSite(site, ...flags);
  children.push(server.process);
  const counter = await startCounter(new URL(server.address).port);
  children.push({ kill: () => counter.proxy.close() });
  return counter;
}

// The page, as a browser comes to it (a list, so that a variant of the page
// or of its host can be measured beside it).
const BUILDS = [{ name: 'page', what: 'the page', flags: [], context: {} }];

// The desktop game under an Xvfb of its own: both processes' pids, and a way
// to end both.
async function startDesktop() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-noreset', '-nolisten', 'tcp',
                              '-screen', '0', '1280x1024x24'],
                     { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  children.push(xvfb);
  const display = await new Promise((resolve, reject) => {
    xvfb.stdio[3].on('data', data => resolve(String(data).trim()));
    xvfb.on('exit', code => reject(new Error(`Xvfb ended with ${code}`)));
  });
  const game = spawn(desktopGame, [], { env: { ...process.env, DISPLAY: `:${display}` },
                                        stdio: 'ignore' });
  children.push(game);
  await sleep(3000); // the window up and the game at rest
  if (game.exitCode !== null)
    throw new Error(`the desktop game ended with ${game.exitCode}`);
  return { pids: [game.pid, xvfb.pid], stop: () => { game.kill(); xvfb.kill(); } };
}

// A browser of its own for one measurement, so that nothing of the others is
// still winding down in it, and with --desktop the desktop game beside it;
// `cpuOver` measures both over the same stretch of time. `close` ends them.
async function startMeter() {
  const desktop = desktopGame ? await startDesktop() : null;
  const browser = await launch();
  const root = chromiumRoot();
  const groups = [() => tree(root)];
  if (desktop)
    groups.push(() => desktop.pids.flatMap(tree));
  return {
    browser,
    cpuOver: seconds => cpuOver(seconds, groups),
    close: async () => {
      await browser.close();
      desktop?.stop();
    },
  };
}

// The CPU over IDLE_SECONDS of Chromium, and of the desktop game beside it,
// with one page at rest: a tab of its own, filled by `load(page)` and left to
// settle for `settle` ms. `read(page)` is asked before the tab goes.
// `read(page)` is asked before the measurement too: `change` is the difference.
async function cpuAtRest(meter, load, settle, read = async () => null, options = {}) {
  const context = await meter.browser.newContext(options);
  const page = await context.newPage();
  await load(page);
  await sleep(settle);
  const before = await read(page);
  const [use, desktopUse] = await meter.cpuOver(IDLE_SECONDS);
  const value = await read(page);
  await context.close();
  await sleep(2000);
  return { use, desktopUse, value, change: value - before };
}

// --- The page ---

// Counts the page's requests by file name.
function countRequests(page) {
  const counts = {};
  page.context().on('request', request => {
    const url = new URL(request.url());
    if (url.protocol === 'blob:')
      return; // the page's own copy, not a request to the server
    const name = url.pathname.slice(1) || 'index.html';
    counts[name] = (counts[name] || 0) + 1;
  });
  return counts;
}

// Navigates and returns when the page's first frame is on the canvas, in ms
// after the navigation began (the page's own clock starts with it).
async function firstFrame(page, address) {
  await page.goto(address, { waitUntil: 'commit' });
  const handle = await page.waitForFunction(
    () => typeof shown !== 'undefined' && shown.copied > 0 && performance.now(),
    null, { polling: 'raf', timeout: 30000 });
  return handle.jsonValue();
}

async function benchFirstFrame(browser, build) {
  const empty = [], repeat = [], bytes = [];
  let fetched;
  for (let run = 0; run < 5; run++) {
    const context = await browser.newContext(build.context); // a cache of its own, empty
    const page = await context.newPage();
    const counts = countRequests(page);
    build.server.counts.bytes = 0;
    empty.push(await firstFrame(page, build.server.address));
    fetched = { ...counts };
    // A player comes back after the service worker has kept the page.
    if (!build.context.serviceWorkers)
      await page.waitForFunction(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        return registration?.active?.state === 'activated' && !registration.installing;
      }, null, { polling: 100, timeout: 30000 });
    await sleep(500);
    bytes.push(build.server.counts.bytes);
    repeat.push(await firstFrame(page, build.server.address));
    await context.close();
  }
  const what = build.what;
  console.log(`${what}: first frame, empty cache: median ${ms(median(empty))}, ` +
              `all ${empty.map(v => v.toFixed(0)).join(' ')}`);
  console.log(`${what}: first frame, repeat visit: median ${ms(median(repeat))}, ` +
              `all ${repeat.map(v => v.toFixed(0)).join(' ')}`);
  console.log(`${what}: bytes sent on a first visit (until its service worker is ready): ` +
              `median ${median(bytes)}, all ${bytes.join(' ')}`);
  console.log(`${what}: requests on a first visit: ${JSON.stringify(fetched)}`);
}

async function loadGame(page, address) {
  page.on('crash', () => console.log('the page crashed'));
  page.on('pageerror', error => console.log(`the page's error: ${error}`));
  await firstFrame(page, address);
  await page.waitForFunction(() => shown.copied > 2);
}

async function openGame(browser, address, options = {}) {
  const page = await (await browser.newContext(options)).newPage();
  await loadGame(page, address);
  return page;
}

async function benchIdle(address, options) {
  const meter = await startMeter();
  // about:blank before and after the game, the browser's start-up long past.
  const blankTab = async () => {
    const { use, desktopUse } = await cpuAtRest(meter, page => page.goto('about:blank'), 5000);
    console.log(`  about:blank: ${use.cpu.toFixed(2)} s (${use.kinds})`);
    return [use.cpu, desktopUse?.cpu];
  };
  const [blankCpu1, desktopCpu1] = await blankTab();
  const game = await cpuAtRest(meter, page => loadGame(page, address), 3000, // past the start-up
                               page => page.evaluate(() => shown.copied), options);
  const gameCpu = game.use.cpu, desktopCpu2 = game.desktopUse?.cpu, frames = game.value;
  console.log(`  the game: ${gameCpu.toFixed(2)} s (${game.use.kinds})`);
  if (game.desktopUse)
    console.log(`  the desktop game and Xvfb: ${game.desktopUse.kinds}`);
  const [blankCpu2] = await blankTab();
  const blankCpu = (blankCpu1 + blankCpu2) / 2;
  await meter.close();

  const pageCpu = gameCpu - blankCpu;
  console.log(`idle over ${IDLE_SECONDS} s: Chromium with the game ${gameCpu.toFixed(2)} s, ` +
              `about:blank ${blankCpu.toFixed(2)} s (the mean of the two), the page ${pageCpu.toFixed(2)} s ` +
              `(${frames} frames shown in all)`);
  if (desktopGame) {
    console.log(`idle over ${IDLE_SECONDS} s: the desktop game and its Xvfb ` +
                `${desktopCpu2.toFixed(2)} s beside the page (${desktopCpu1.toFixed(2)} s ` +
                `beside about:blank); the page costs ${(pageCpu / desktopCpu2).toFixed(2)} times ` +
                'as much');
  }
}

// What Chromium itself costs for a page that shows 60 frames a second, with
// nothing of the game in it: the floor under the game's idle figure. Each
// page runs one loop of animation frames: doing nothing, or putting a
// 560 x 480 picture on a canvas (one pixel changed), as the game's page does.
const FLOOR_PAGES = {
  'animation frames only': 'function frame() { requestAnimationFrame(frame); }',
  'a 560 x 480 picture each frame': `
    const canvas = document.body.appendChild(document.createElement('canvas'));
    canvas.width = 560; canvas.height = 480;
    const context = canvas.getContext('2d');
    const image = context.createImageData(560, 480);
    image.data.fill(255);
    let n = 0;
    function frame() {
      requestAnimationFrame(frame);
      image.data[(++n % 1000) * 4] = n & 255;
      context.putImageData(image, 0, 0);
    }`,
};

// The floor pages, then each build of the game at rest on an empty board, in
// the same browser: each build's cost against the floor page that shows a
// picture each frame, as the game does (at most 1.35 times), and its frames
// a second (at least 55).
async function benchFloor() {
  const meter = await startMeter();
  const pageOf = script => page => page.setContent(
    '<body style="margin: 0; background: #000">' +
    (script ? `<script>${script}\nrequestAnimationFrame(frame);</script>` : ''));
  const blank = (await cpuAtRest(meter, pageOf(null), 3000)).use.cpu;
  let picture = 0;
  for (const [name, script] of Object.entries(FLOOR_PAGES)) {
    const { use, desktopUse } = await cpuAtRest(meter, pageOf(script), 3000);
    const cpu = use.cpu - blank;
    picture = cpu; // the last one
    console.log(`floor over ${IDLE_SECONDS} s, ${name}: ${cpu.toFixed(2)} s ` +
                `(less ${blank.toFixed(2)} s for an empty page)` +
                (desktopUse ? `; the desktop game and its Xvfb ${desktopUse.cpu.toFixed(2)} s, ` +
                              `${(cpu / desktopUse.cpu).toFixed(2)} times as much` : ''));
  }
  for (const build of BUILDS) {
    const { use, change } = await cpuAtRest(meter,
      page => loadGame(page, build.server.address), 3000, page => page.evaluate(() => shown.copied),
      build.context);
    const cpu = use.cpu - blank;
    console.log(`the game ${build.what} at rest over ${IDLE_SECONDS} s: ${cpu.toFixed(2)} s ` +
                `(less the empty page), ${(cpu / picture).toFixed(2)} times the picture's floor ` +
                `(at most 1.35), ${(change / IDLE_SECONDS).toFixed(1)} frames a second ` +
                '(at least 55)');
  }
  await meter.close();
}

// In the page: the time of each click's release, and a check on every
// animation frame (after the page's own copy) for a new blue disc.
function watchReplies() {
  window.bench = { released: [], replies: [], blues: -1 };
  const blueDiscs = () => {
    const data = document.getElementById('screen').getContext('2d')
      .getImageData(0, 0, 560, 480).data;
    let count = 0;
    for (let x = 40; x < 560; x += 80)
      for (let y = 40 + 14; y < 480; y += 80) {
        const i = (y * 560 + x) * 4;
        const blue = (data[i] === 0 && data[i + 1] === 0 && data[i + 2] === 255) ||
          (data[i] === 200 && data[i + 1] === 200 && data[i + 2] === 255);
        count += blue;
      }
    return count;
  };
  addEventListener('pointerup', event => window.bench.released.push(event.timeStamp), true);
  const check = () => {
    requestAnimationFrame(check);
    const now = performance.now();
    const blues = blueDiscs();
    if (blues > window.bench.blues && window.bench.blues >= 0)
      window.bench.replies.push(now);
    window.bench.blues = blues;
  };
  requestAnimationFrame(check);
}

// Red's columns, by the board the canvas shows: the first one with room, from a
// column that moves along each turn, so that games last a while.
async function freeColumn(page, turn) {
  const tops = (await readBoard(page)).map(column => column[5] === 0); // room on top
  for (let k = 0; k < 7; k++) {
    const column = (turn * 3 + k) % 7;
    if (tops[column])
      return column;
  }
  return -1;
}

async function benchReplies(browser, build) {
  const page = await openGame(browser, build.server.address, build.context);
  await page.evaluate(watchReplies);
  const box = await page.locator('#screen').boundingBox();
  const times = [];
  for (let turn = 0; times.length < moves; turn++) {
    const column = Math.max(await freeColumn(page, turn), 0);
    const replies = await page.evaluate(() => window.bench.replies.length);
    const x = box.x + (column * CELL + CELL / 2) * box.width / W;
    const y = box.y + 10 * box.height / H;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.up();
    const done = await page.waitForFunction(n => window.bench.replies.length > n, replies,
      { timeout: 2000 }).then(() => true, () => false);
    const [released, replied] = await page.evaluate(() =>
      [window.bench.released.at(-1), window.bench.replies.at(-1)]);
    if (done)
      times.push(replied - released);
    else { // the game is over (or the board full): a click starts anew
      await page.mouse.click(x, y);
      await sleep(300);
    }
    await sleep(200 + Math.random() * 100); // the next click at any point of a frame
  }
  await page.context().close();
  console.log(`${build.what}: click (release) to blue disc on the canvas over ` +
              `${times.length} moves: median ${ms(median(times))}, ` +
              `max ${ms(Math.max(...times))} (at most 50 and 100)`);
  console.log(`  all: ${times.map(v => v.toFixed(0)).join(' ')}`);
}

const launch = () => chromium.launch({ executablePath: '/usr/bin/chromium',
                                       args: ['--no-sandbox'] });

async function main() {
  console.log(`load average before: ${load()} (${os.cpus().length} cores)`);
  for (const build of BUILDS)
    build.server = await startServer(...build.flags);
  if (!only || only === 'idle')
    for (const build of BUILDS) {
      console.log(`the game ${build.what}:`);
      await benchIdle(build.server.address, build.context);
    }
  if (!only || only === 'floor')
    await benchFloor();
  const browser = await launch();
  try {
    for (const build of BUILDS) {
      if (!only || only === 'first')
        await benchFirstFrame(browser, build);
      if (!only || only === 'reply')
        await benchReplies(browser, build);
    }
  } finally {
    await browser.close();
    for (const child of children.reverse())
      child.kill();
  }
  console.log(`load average after: ${load()}`);
}

main().catch(error => {
  console.error(error);
  for (const child of children)
    child.kill();
  process.exit(1);
});
