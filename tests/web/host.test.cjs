// The page as a web host serves it: from a plain static server that sends no
// headers of its own (Python's http.server), where the page's service worker
// keeps it for playing offline, at top level and in a frame, and brings in a
// new build; its installability; and web/serve.mjs's answers to good and bad
// requests.
// Run by scripts/web.sh:
//   KANDREL_SITE=build-web KANDREL_ENGINE_REPLY=build/tests/web/engine_reply \
//     node --test tests/web/host.test.cjs
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');
const serveTools = require('./serve.cjs');
const { wireCounter } = require('./wire.cjs');
const { readBoard, W, CELL } = require('./canvas.cjs');

const site = process.env.KANDREL_SITE;
const engineReply = process.env.KANDREL_ENGINE_REPLY;
const web = path.join(__dirname, '../../web');

let browser;
const processes = [];
const folders = [];

// Starts a server and resolves to the address it prints.
async function startServer(command, args) {
  const server = await serveTools.startServer(command, args);
  processes.push(server.process);
  return server;
}

const serveMjs = async (folder = site) => {
  const server = await serveTools.serveSite(folder);
  processes.push(server.process);
  return server;
};

// A static server that sends no headers of its own: the page must manage.
function staticServer(folder) {
  return startServer('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1',
                                 '--directory', folder, '0']);
}

// The page's own files (not their compressed copies) in a folder of their own,
// which a test may change as a new build would.
function copyOfSite() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kandrel-host-'));
  folders.push(folder);
  for (const line of fs.readFileSync(path.join(site, 'SHA256SUMS'), 'utf8').trim().split('\n')) {
    const name = line.split(/\s+/)[1];
    if (!/\.(gz|br)$/.test(name))
      fs.copyFileSync(path.join(site, name), path.join(folder, name));
  }
  return folder;
}

// The page's files that sw.js keeps, as it lists them.
function pageFiles(folder) {
  const sw = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8');
  return Object.keys(JSON.parse(/const BUILD = (\{[\s\S]*?\n\});/.exec(sw)[1]).files);
}

// Every call into the browser goes through here: one that stalls fails its
// test within seconds and names the step, where node would otherwise wait
// for the file's time limit and say only that the file timed out.
async function step(name, promise, seconds = 15) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(Object.assign(new Error(`${name}: no answer in ${seconds} s`),
                                                  { stalled: true })), seconds * 1000);
  });
  try {
    return await Promise.race([promise, limit]);
  } finally {
    clearTimeout(timer);
  }
}

before(async () => {
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
});

after(async () => {
  // A browser whose tab stalled may not close either: then it is ended.
  await step('closing the browser', browser?.close())
    .catch(() => browser.process()?.kill('SIGKILL'));
  for (const server of processes)
    server.kill();
  for (const folder of folders)
    fs.rmSync(folder, { recursive: true, force: true });
});

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// Counts the page's loads of its main document.
function countLoads(page) {
  const loads = { count: 0 };
  page.on('framenavigated', frame => {
    if (frame === page.mainFrame())
      loads.count++;
  });
  return loads;
}

// Waits until the game draws its frames; the page may reload itself into a
// new build before. Patient: a loaded machine has taken 16 s to start the game.
async function gameRuns(page) {
  const end = Date.now() + 60000;
  while (Date.now() < end) {
    try {
      if (await step('asking whether the game draws',
                     page.evaluate(() => typeof shown !== 'undefined' && shown.copied > 2)))
        return;
    } catch (error) {
      if (error.stalled)
        throw error;
      // else the page was reloading
    }
    await sleep(50);
  }
  const state = await step('reading the workers\' states', page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    const of = w => w && `${w.state} ${w.scriptURL}`;
    return { controller: of(navigator.serviceWorker.controller),
             installing: of(r?.installing), waiting: of(r?.waiting), active: of(r?.active),
             message: document.getElementById('message').textContent,
             stamps: { ...localStorage }, now: Date.now() };
  })).catch(error => String(error));
  assert.fail(`the game did not start: ${JSON.stringify(state)}`);
}

// Opens `address` in a new tab of `context`.
async function visit(context, address) {
  const page = await step('opening a tab', context.newPage());
  const loads = countLoads(page);
  await step(`loading ${address}`, page.goto(address), 30);
  return { page, loads };
}

// Red clicks the middle column; the computer's blue disc must land where the
// engine says. A game in a frame is clicked with its page's mouse.
async function playsOneMove(page, mouse = page.mouse) {
  const box = await step('finding the canvas', page.locator('#screen').boundingBox());
  await step('moving the pointer', mouse.move(box.x + (3 * CELL + CELL / 2) * box.width / W,
                                              box.y + 10));
  await step('pressing the button', mouse.down());
  await sleep(50);
  await step('releasing the button', mouse.up());
  const reply = Number(execFileSync(engineReply, ['3']).toString().split(' ')[0]);
  const end = Date.now() + 10000;
  let seen;
  while (Date.now() < end) {
    seen = await step('reading the board', readBoard(page));
    if (seen.flat().filter(cell => cell !== 0).length === 2)
      break;
    await sleep(20);
  }
  const expected = Array.from({ length: 7 }, () => Array(6).fill(0));
  expected[3][0] = 1;
  expected[reply][reply === 3 ? 1 : 0] = -1;
  assert.deepEqual(seen, expected, 'red in the middle and the engine\'s reply');
}

// Waits until the service worker is active and has kept the program, and the
// `catalogues` named, which `page` (a game that plays) asked it to; then, a moment later, says which
// worker serves the page (none, on a first visit: no worker takes a page
// that is open).
async function keptForOffline(page, catalogues = []) {
  const names = ['kandrel.wasm', 'kandrel.js', ...catalogues];
  const kept = await step(`waiting for the worker to keep ${names}`, page.evaluate(async names => {
    const registration = await navigator.serviceWorker.ready;
    const end = Date.now() + 10000;
    const has = async name => (await caches.keys()).length > 0 &&
      Boolean(await (await caches.open((await caches.keys())[0])).match(name));
    const all = async () => (await Promise.all(names.map(has))).every(Boolean);
    while (Date.now() < end && !await all())
      await new Promise(resolve => setTimeout(resolve, 50));
    await new Promise(resolve => setTimeout(resolve, 500)); // time for a claim that must not come
    return { program: await all(), active: registration.active.state,
             controller: navigator.serviceWorker.controller?.state || null };
  }, names), 20);
  assert.ok(kept.program, `the worker did not keep ${names}: ${JSON.stringify(kept)}`);
  return kept;
}

// A page of the same site that shows the game in a frame, as a site's own
// article about it would.
function framingPage(folder) {
  fs.writeFileSync(path.join(folder, 'article.html'),
    '<!DOCTYPE html><title>An article</title><p>Play a game:</p>\n' +
    '<iframe src="index.html" width="700" height="560" title="Kandrel"></iframe>\n');
  return 'article.html';
}

test('a static server without headers: the first visit plays at once, with no reload and ' +
     'no worker taking it, and the next plays offline', async () => {
  const folder = copyOfSite();
  const server = await staticServer(folder);
  const context = await step('making a context', browser.newContext());
  const { page, loads } = await visit(context, server.address);
  await gameRuns(page);
  await playsOneMove(page);
  const kept = await keptForOffline(page);
  assert.equal(loads.count, 1, `${loads.count} loads`);
  assert.equal(kept.controller, null, 'a worker took the open page');

  // No network, and no host either.
  server.process.kill();
  await step('going offline', context.setOffline(true));
  await step('reloading offline', page.reload(), 30);
  await gameRuns(page);
  await playsOneMove(page);
  await step('closing the context', context.close());
});

test('in a frame of a page of the same site, the first visit plays, and the next offline',
  async () => {
  const folder = copyOfSite();
  const server = await staticServer(folder);
  const context = await step('making a context', browser.newContext());
  const framed = await step('opening a tab', context.newPage());
  await step('loading the article', framed.goto(server.address + framingPage(folder)), 30);
  const frame = framed.frames().find(f => f !== framed.mainFrame());
  await gameRuns(frame);
  await playsOneMove(frame, framed.mouse);
  assert.equal((await keptForOffline(frame)).controller, null, 'a worker took the open frame');
  server.process.kill();
  await step('going offline', context.setOffline(true));
  // The frame's own reload: the article itself is no file of the game's.
  await step('reloading the frame offline', Promise.all([
    framed.waitForEvent('framenavigated', { predicate: f => f === frame }),
    frame.evaluate(() => location.reload()).catch(() => {}),
  ]), 30);
  await gameRuns(frame);
  await playsOneMove(frame, framed.mouse);
  await step('closing the context', context.close());
});

// The build a page runs: index.html's and page.js's marks (none is the first).
async function buildOf(page) {
  await gameRuns(page);
  return step('reading the build\'s marks', page.evaluate(() => [
    document.querySelector('meta[name=build]')?.content || 'first',
    typeof kandrelBuild === 'undefined' ? 'first' : kandrelBuild,
  ]));
}

// The open page looks for a new build on the host, as the browser does by
// itself from time to time, and waits for the new worker to take it
// ('installed': it waits while the page is open) or refuse it ('redundant').
// Then (a second later for a worker that took it: time for a take-over that
// must not come) it says the worker's state, whether the page keeps the
// worker it had, and which build's index.html and page.js the page now gets.
function lookForBuild(page, what) {
  return step(`the open page looking for ${what}`, page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    const controller = navigator.serviceWorker.controller;
    const found = new Promise(resolve =>
      r.addEventListener('updatefound', () => resolve(r.installing), { once: true }));
    await r.update();
    // The browser may have found the build by itself a moment before.
    const worker = r.installing || r.waiting ||
      await Promise.race([found, new Promise(resolve => setTimeout(resolve, 20000))]);
    if (!worker) {
      const of = w => w && w.state;
      return { state: `no new worker in 20 s: installing ${of(r.installing)}, ` +
                      `waiting ${of(r.waiting)}, active ${of(r.active)}` };
    }
    await new Promise(resolve => {
      const check = () => worker.state !== 'installing' && resolve();
      worker.addEventListener('statechange', check);
      check();
    });
    if (worker.state === 'installed')
      await new Promise(resolve => setTimeout(resolve, 1000));
    const marked = async (name, mark) => (await (await fetch(name)).text()).includes(mark);
    return { state: worker.state, keeps: navigator.serviceWorker.controller === controller,
             files: [await marked('index.html', 'content="second"') ? 'second' : 'first',
                     await marked('page.js', "kandrelBuild = 'second'") ? 'second' : 'first'] };
  }), 40);
}

test('a new build on the host: refused with a file missing or damaged, waits while a game is ' +
     'open, and visits run one build whole, the new one once no tab holds the old', async () => {
  const folder = copyOfSite();
  const server = await staticServer(folder);
  const context = await step('making a context', browser.newContext());
  const open = (await visit(context, server.address)).page;
  // The game's tab as a player comes back to it: served by the worker.
  await gameRuns(open);
  await keptForOffline(open);
  await step('reloading the game\'s tab', open.reload(), 30);
  assert.deepEqual(await buildOf(open), ['first', 'first']);
  const served = await step('asking for the worker', open.evaluate(
    () => navigator.serviceWorker.controller?.state));
  assert.equal(served, 'activated', 'the worker serves the game\'s tab');

  // The second build's files, each dated a second after the one before and
  // after the first build's: the static server compares whole seconds, and
  // a file written within the second of the copy would get a 304 (not
  // modified) where the browser asks whether it changed.
  let dated = Math.ceil(Date.now() / 1000);
  const write = (file, bytes) => {
    fs.writeFileSync(file, bytes);
    dated++;
    fs.utimesSync(file, dated, dated);
  };
  // The second build changes two files, and with them the worker's list.
  const edit = (name, from, to) => {
    const file = path.join(folder, name);
    write(file, fs.readFileSync(file, 'utf8').replace(from, to));
  };
  edit('index.html', '<title', '<meta name="build" content="second"/>\n<title');
  edit('page.js', "'use strict';", "'use strict';\nvar kandrelBuild = 'second';");
  execFileSync(process.execPath, [path.join(web, 'stamp-sw.mjs'), folder, ...pageFiles(folder)]);
  dated++;
  fs.utimesSync(path.join(folder, 'sw.js'), dated, dated);

  // The host first has it with a changed file missing, then with one
  // damaged: the worker caches neither, and the open page plays on.
  const changed = path.join(folder, 'page.js');
  const bytes = fs.readFileSync(changed);
  const broken = [
    ['page.js missing', () => fs.rmSync(changed)],
    ['page.js damaged', () => write(changed, Buffer.concat([bytes, Buffer.from('\n')]))],
  ];
  for (const [what, breakIt] of broken) {
    breakIt();
    const seen = await lookForBuild(open, `a build with ${what}`);
    assert.equal(seen.state, 'redundant', `a build with ${what}: the new worker took it`);
    assert.ok(seen.keeps, `a build with ${what}: the open page lost its worker`);
    write(changed, bytes);
  }
  await playsOneMove(open);

  // Whole, the new build waits, and the open game keeps its own build's files.
  const waits = await lookForBuild(open, 'the whole new build');
  assert.equal(waits.state, 'installed', 'the new worker waits');
  assert.ok(waits.keeps, 'the new worker took over the open page');
  assert.deepEqual(waits.files, ['first', 'first'],
                   'the open page\'s index.html and page.js while the new build waits');

  // A visit in a second tab finds the new build waiting while the game's tab
  // is open: the new worker takes over and the visit reloads into it, or,
  // where Chromium holds the new build back while a page is open, the visit
  // plays the build it came with. Either way one build's files, and no stall.
  const other = await visit(context, server.address);
  const marks = await buildOf(other.page);
  assert.equal(marks[0], marks[1], `one build's files, not ${marks}`);
  assert.ok(other.loads.count <= 2, `${other.loads.count} loads`);

  // With both tabs closed, the player's next visit runs the new build.
  await step('closing the game\'s tab', open.close());
  await step('closing the second tab', other.page.close());
  const { page, loads } = await visit(context, server.address);
  const seen = [marks, await buildOf(page)];
  console.log(`# the visits after the change ran the builds ${JSON.stringify(seen)}`);
  assert.deepEqual(seen[1], ['second', 'second'], `the visits ran ${JSON.stringify(seen)}`);
  assert.ok(loads.count <= 2, `${loads.count} loads`);
  await playsOneMove(page);
  await step('closing the context', context.close());
});

test('Chromium finds the page installable', async () => {
  const { address } = await serveMjs();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kandrel-profile-'));
  folders.push(profile);
  const context = await step('starting a browser with a profile',
                             chromium.launchPersistentContext(profile, {
                               executablePath: '/usr/bin/chromium', args: ['--no-sandbox'],
                             }), 30);
  const { page } = await visit(context, address);
  await gameRuns(page);
  await step('waiting for the service worker', page.evaluate(() => navigator.serviceWorker.ready));
  const cdp = await step('opening a CDP session', context.newCDPSession(page));
  const { installabilityErrors } = await step('asking for installability errors',
                                              cdp.send('Page.getInstallabilityErrors'));
  assert.deepEqual(installabilityErrors, []);
  const { errors } = await step('asking for the manifest', cdp.send('Page.getAppManifest'));
  assert.deepEqual(errors, []);
  await step('closing the browser with a profile', context.close());
});

test('after Esc, Enter or Space on the focused "Play again" starts a new game', async () => {
  const { address } = await serveMjs();
  for (const key of ['Enter', 'Space']) {
    const context = await step('making a context', browser.newContext());
    const { page } = await visit(context, address);
    await gameRuns(page);
    await step('pressing Escape', page.keyboard.press('Escape'));
    const button = page.getByRole('button', { name: 'Play again' });
    await step('waiting for "Play again"', button.waitFor());
    assert.equal(await step('asking for the focus',
                            page.evaluate(() => document.activeElement.textContent)),
                 'Play again');
    await step(`pressing ${key} and reloading`,
               Promise.all([page.waitForEvent('load'), page.keyboard.press(key)]), 30);
    await gameRuns(page);
    await step('closing the context', context.close());
  }
});

// The most that a first visit may cost on the wire, headers included: the
// page's target of 100 KB, counted in KiB as the page's guide gives its figures.
const FIRST_VISIT_BYTES = 100 * 1024;

test('a first visit costs at most 100 KiB on the wire, the worker\'s own requests counted: ' +
     'each file once, and none that the game does not need to play', async () => {
  const needless = ['kandrel-192.png', 'kandrel-512.png', 'LICENSE.txt', 'THIRD-PARTY.txt'];
  const { address: direct } = await serveMjs();
  // An English visitor fetches no catalogue, a German one only German's; the
  // budget is an English visit's.
  for (const [locale, catalogues] of [['en-US', []], ['de-DE', ['/catalogue-de.js']]]) {
    const { wire, proxy, address } = await wireCounter(new URL(direct).port);
    processes.push({ kill: () => proxy.close() });
    const context = await step('making a context', browser.newContext({ locale }));
    const { page } = await visit(context, address);
    await gameRuns(page);
    await keptForOffline(page, catalogues.map(name => name.slice(1)));
    await sleep(500); // for a late request that must not come
    // Each file's answers: its body is sent once (200); a check of a copy costs a 304.
    const sent = {};
    for (const { name, status } of wire.answers)
      (sent[name] ||= []).push(status);
    console.log(`# first visit in ${locale}: ${wire.bytes} bytes on the wire ` +
                `(${(wire.bytes / 1024).toFixed(1)} KiB), the answers ${JSON.stringify(sent)}`);
    if (locale === 'en-US')
      assert.ok(wire.bytes <= FIRST_VISIT_BYTES, `${wire.bytes} bytes on the wire`);
    const twice = Object.entries(sent).filter(([, got]) => got.filter(s => s === 200).length > 1);
    assert.deepEqual(twice, [], `${locale}: a file sent twice`);
    assert.deepEqual(needless.filter(name => sent[`/${name}`]), [], 'sent on a first visit');
    assert.deepEqual(Object.keys(sent).filter(name => name.startsWith('/catalogue-')), catalogues,
                     `${locale}: the catalogues fetched`);
    assert.ok(sent['/kandrel.wasm'] && sent['/sw.js'], JSON.stringify(sent));
    await step('closing the context', context.close());
  }
});

test('in German the worker keeps the German catalogue: a new build keeps it too, and a visit ' +
     'with the host gone plays in German', async () => {
  const folder = copyOfSite();
  const server = await staticServer(folder);
  const context = await step('making a context', browser.newContext({ locale: 'de-DE' }));
  const { page } = await visit(context, server.address);
  await gameRuns(page);
  await keptForOffline(page, ['catalogue-de.js']);
  // The player comes back: the worker serves the page, and a new build waits.
  await step('reloading the game\'s tab', page.reload(), 30);
  await gameRuns(page);

  // A second build, dated a second later (Python's server compares whole seconds).
  const dated = Math.ceil(Date.now() / 1000) + 1;
  const script = path.join(folder, 'page.js');
  fs.writeFileSync(script, fs.readFileSync(script, 'utf8').replace("'use strict';",
                                                                   "'use strict';\n// second"));
  execFileSync(process.execPath, [path.join(web, 'stamp-sw.mjs'), folder, ...pageFiles(folder)]);
  for (const name of ['page.js', 'sw.js'])
    fs.utimesSync(path.join(folder, name), dated, dated);
  assert.equal((await lookForBuild(page, 'the second build')).state, 'installed');
  const held = await step('asking the caches', page.evaluate(async () =>
    Promise.all((await caches.keys()).map(async key =>
      Boolean(await (await caches.open(key)).match('catalogue-de.js'))))));
  assert.deepEqual(held, [true, true], 'the German catalogue in each build\'s cache');

  server.process.kill();
  await step('going offline', context.setOffline(true));
  await step('reloading offline', page.reload(), 30);
  await gameRuns(page);
  assert.deepEqual(await step('reading the page\'s language', page.evaluate(() =>
    [document.documentElement.lang, document.querySelector('summary').textContent])),
                   ['de', 'So wird gespielt']);
  await playsOneMove(page);
  await step('closing the context', context.close());
});

// A host with a policy of its own: each file of `folder` with headers that
// a host sets for its own reasons.
const HOST_HEADERS = {
  'content-security-policy': "frame-ancestors 'self'",
  'cross-origin-opener-policy': 'same-origin',
  'cross-origin-embedder-policy': 'require-corp',
  'x-content-type-options': 'nosniff',
};
async function hostWithAPolicy(folder) {
  const types = { html: 'text/html; charset=utf-8', js: 'text/javascript; charset=utf-8',
                  wasm: 'application/wasm', svg: 'image/svg+xml', png: 'image/png',
                  webmanifest: 'application/manifest+json', txt: 'text/plain; charset=utf-8' };
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname.slice(1) || 'index.html';
    let body;
    try {
      body = fs.readFileSync(path.join(folder, path.basename(name)));
    } catch {
      return response.writeHead(404).end();
    }
    response.writeHead(200, { ...HOST_HEADERS, 'Cache-Control': 'no-cache',
                              'Content-Type': types[name.split('.').pop()] }).end(body);
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  processes.push({ kill: () => server.close() });
  return `http://localhost:${server.address().port}/`;
}

test('the worker\'s answers keep the host\'s own headers: its policy, its isolation',
  async () => {
  const folder = copyOfSite();
  const address = await hostWithAPolicy(folder);
  const context = await step('making a context', browser.newContext());
  const { page } = await visit(context, address);
  await gameRuns(page);
  await keptForOffline(page);
  const reloaded = await step('reloading, with the worker', page.reload(), 30);
  assert.ok(reloaded.fromServiceWorker(), 'the worker answers the reload');
  await gameRuns(page);
  const headers = await step('reading the page\'s headers', page.evaluate(async names => {
    const seen = {};
    for (const name of names) {
      const response = await fetch(name);
      seen[name] = Object.fromEntries(response.headers);
    }
    return seen;
  }, pageFiles(folder)));
  headers['(the page)'] = await reloaded.allHeaders();
  for (const [name, got] of Object.entries(headers))
    for (const [header, value] of Object.entries(HOST_HEADERS))
      assert.equal(got[header], value, `${name}: ${header}`);
  assert.equal(await page.evaluate(() => self.crossOriginIsolated), true,
               'the page, isolated by its headers');
  await playsOneMove(page);
  await step('closing the context', context.close());
});

// --- web/serve.mjs ---

// Sends `request` as it is on a connection of its own, which the server
// closes after its answer; resolves to the whole answer ('' if the server
// closed without one).
function rawRequest(port, request) {
  return new Promise((resolve, reject) => {
    let answer = '';
    const socket = net.connect(port, '127.0.0.1', () => socket.write(request));
    socket.on('data', data => { answer += data; });
    socket.on('close', () => resolve(answer));
    socket.on('error', reject);
  });
}

// GETs `target` exactly as written (no URL parser folds its dots first).
const rawGet = (port, target) =>
  rawRequest(port, `GET ${target} HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n`);

// GETs `name` with the given headers; resolves to the status, headers and the
// body's bytes as sent.
function get(address, name, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    http.request(new URL(name, address), { method, headers }, response => {
      const chunks = [];
      response.on('data', chunk => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode,
                                         headers: response.headers,
                                         body: Buffer.concat(chunks) }));
    }).on('error', reject).end();
  });
}

test('serve.mjs answers a bad request line with an error and goes on serving', async () => {
  const { address } = await serveMjs();
  const port = new URL(address).port;
  const lines = ['GET // HTTP/1.1', 'GET //[ HTTP/1.1', 'GET /\0 HTTP/1.1', 'GET /%00 HTTP/1.1',
                 'GET /%E0%A4%A HTTP/1.1', 'GET /../SHA256SUMS HTTP/1.1',
                 'GET /project/CMakeCache.txt HTTP/1.1', 'GET /project HTTP/1.1',
                 'GET http://[ HTTP/1.1', 'NONSENSE'];
  for (const line of lines) {
    const request = `${line}\r\nHost: localhost\r\nConnection: close\r\n\r\n`;
    const status = (await rawRequest(port, request)).split('\r\n')[0];
    assert.match(status, /^HTTP\/1\.1 4\d\d /, JSON.stringify(line));
    assert.equal((await get(address, '/')).status, 200, `after ${JSON.stringify(line)}`);
  }
});

test('serve.mjs answers only GET and HEAD', async () => {
  const { address } = await serveMjs();
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH']) {
    const answer = await get(address, 'index.html', {}, method);
    assert.equal(answer.status, 405, method);
    assert.equal(answer.headers.allow, 'GET, HEAD');
  }
  const head = await get(address, 'kandrel.wasm', {}, 'HEAD');
  assert.equal(head.status, 200);
  assert.equal(Number(head.headers['content-length']),
               fs.statSync(path.join(site, 'kandrel.wasm')).size);
  assert.equal(head.body.length, 0);
});

test('serve.mjs sends compressed copies that decode to the files, and 304s', async () => {
  const { address } = await serveMjs();
  const decoders = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, none: b => b };
  const cases = [
    // Accept-Encoding, the coding sent
    ['gzip, deflate, br', 'br'],
    ['gzip', 'gzip'],
    ['br;q=0, gzip;q=0.5', 'gzip'],
    ['gzip;q=0, br;q=0', 'none'],
    ['', 'none'],
  ];
  for (const name of ['kandrel.wasm', 'page.js', 'sw.js', 'index.html']) {
    const bytes = fs.readFileSync(path.join(site, name));
    const tags = new Set();
    for (const [accept, coding] of cases) {
      const what = `${name} for "${accept}"`;
      const answer = await get(address, name, { 'Accept-Encoding': accept });
      assert.equal(answer.status, 200, what);
      assert.equal(answer.headers['content-encoding'] || 'none', coding, what);
      assert.equal(answer.headers.vary, 'Accept-Encoding', what);
      assert.equal(answer.headers['cross-origin-embedder-policy'], undefined, what);
      assert.ok(decoders[coding](answer.body).equals(bytes), `${what}: the file's bytes`);
      // Checked before each use: a copy kept by max-age would run an old
      // build's files after a new one came.
      assert.equal(answer.headers['cache-control'], 'no-cache', what);
      const etag = answer.headers.etag;
      tags.add(etag);
      // If-None-Match compares weakly: a browser may send the tag as W/"...".
      for (const asked of [etag, `W/${etag}`, `"an-older-build", W/${etag}`]) {
        const again = await get(address, name,
                                { 'Accept-Encoding': accept, 'If-None-Match': asked });
        assert.equal(again.status, 304, `${what}, If-None-Match: ${asked}`);
        assert.equal(again.body.length, 0, what);
        assert.equal(again.headers['cache-control'], 'no-cache', `${what}: the 304`);
        assert.equal(again.headers.etag, etag, `${what}: the 304`);
      }
    }
    assert.equal(tags.size, 3, `${name}: one ETag for each coding`);
  }
  for (const asked of ['"an-older-build"', 'W/"an-older-build"']) {
    const stale = await get(address, 'page.js', { 'If-None-Match': asked });
    assert.equal(stale.status, 200, asked);
  }
});

// A folder with the site in `site/` and files beside it, where encoded paths
// out of the site lead (`main/README.md` as beside a worktree): a server that
// decodes a name after checking it would send them.
function siteWithNeighbours() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kandrel-outside-'));
  folders.push(root);
  const inside = path.join(root, 'site');
  fs.mkdirSync(path.join(inside, 'inner'), { recursive: true });
  fs.mkdirSync(path.join(root, 'main'));
  for (const name of ['index.html', 'page.js'])
    fs.copyFileSync(path.join(site, name), path.join(inside, name));
  for (const file of ['secret.txt', 'main/README.md', 'site/inner/deep.txt'])
    fs.writeFileSync(path.join(root, file), 'NOT THE SITE\n');
  return inside;
}

test('serve.mjs takes a query and percent-encoded names, and sends nothing from outside ' +
     'its folder', async () => {
  const inside = siteWithNeighbours();
  const { address } = await serveMjs(inside);
  const port = new URL(address).port;
  const index = fs.readFileSync(path.join(inside, 'index.html'));
  const page = fs.readFileSync(path.join(inside, 'page.js'));
  const served = [
    // the request's target, the file it names
    ['/?utm_source=blog', index],
    ['/index.html?utm_source=blog&utm_medium=social', index],
    ['/page.js?v=2', page],
    ['/%70age%2Ejs', page],
    ['/page%2ejs?%2e%2e%2fsecret.txt', page],
  ];
  for (const [target, bytes] of served) {
    const answer = await get(address, target, { 'Accept-Encoding': '' });
    assert.equal(answer.status, 200, target);
    assert.ok(answer.body.equals(bytes), `${target}: the file's bytes`);
  }
  const outside = ['/%2e%2e%2fmain%2fREADME.md', '/%2E%2E%2Fsecret.txt', '/..%2fsecret.txt',
                   '/%2e%2e/secret.txt', '/.%2e/secret.txt', '/%2e%2e%5csecret.txt',
                   '/inner%2fdeep.txt', '/inner/deep.txt', '/%2finner%2fdeep.txt',
                   `/${encodeURIComponent(path.join(path.dirname(inside), 'secret.txt'))}`,
                   '/%2e%2e%2fsite%2fpage.js', '/%2e%2e', '/%2e', '/.%2fpage.js'];
  for (const target of outside) {
    const answer = await rawGet(port, target);
    assert.match(answer, /^HTTP\/1\.1 4\d\d /, target);
    assert.doesNotMatch(answer, /NOT THE SITE|use strict/, `${target}: a file in the answer`);
  }
});

// The time stamps of a file and its copies in `folder`: `ages` in seconds
// before a moment three quarters into the current second, by name.
function dateFiles(folder, ages) {
  const now = Math.floor(Date.now() / 1000) + 0.75;
  for (const [name, age] of Object.entries(ages))
    fs.utimesSync(path.join(folder, name), now - age, now - age);
}

test('serve.mjs passes over a compressed copy older than its file', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kandrel-stale-'));
  folders.push(folder);
  const old = Buffer.from('// an earlier build of page.js\n');
  const now = fs.readFileSync(path.join(site, 'page.js'));
  fs.writeFileSync(path.join(folder, 'page.js'), now);
  const decoders = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, none: b => b };
  const { address } = await serveMjs(folder);
  const cases = [
    // what the case is; the copies' ages in seconds (the file's is 10) and their
    // bytes; the coding sent
    ['both copies older', { br: [100, old], gz: [100, old] }, 'none'],
    ['only .gz as new', { br: [100, old], gz: [10, now] }, 'gzip'],
    ['only .br as new', { br: [10, now], gz: [100, old] }, 'br'],
    // brotli dates its copy with the file's time in whole seconds
    ['.br dated to the second', { br: [10.75, now] }, 'br'],
    ['.br a second older', { br: [11, old] }, 'none'],
  ];
  for (const [what, copies, coding] of cases) {
    const ages = { 'page.js': 10 };
    for (const suffix of ['br', 'gz'])
      fs.rmSync(path.join(folder, `page.js.${suffix}`), { force: true });
    for (const [suffix, [age, bytes]] of Object.entries(copies)) {
      const packed = suffix === 'br' ? zlib.brotliCompressSync(bytes) : zlib.gzipSync(bytes);
      fs.writeFileSync(path.join(folder, `page.js.${suffix}`), packed);
      ages[`page.js.${suffix}`] = age;
    }
    dateFiles(folder, ages);
    const answer = await get(address, 'page.js', { 'Accept-Encoding': 'br, gzip' });
    assert.equal(answer.headers['content-encoding'] || 'none', coding, what);
    assert.ok(decoders[coding](answer.body).equals(now), `${what}: the file's own bytes`);
  }
});

test('serve.mjs takes --isolated before the port, or with no port', async () => {
  const isolation = { 'cross-origin-opener-policy': 'same-origin',
                      'cross-origin-embedder-policy': 'require-corp' };
  const server = await startServer(process.execPath,
                                   [path.join(web, 'serve.mjs'), site, '--isolated', '0']);
  const answer = await get(server.address, '/');
  assert.equal(answer.status, 200);
  for (const [header, value] of Object.entries(isolation))
    assert.equal(answer.headers[header], value, `FOLDER --isolated 0: ${header}`);
  // Without a port it takes the usual one, 8080, which another server on
  // this machine may hold: then it says so, naming that port.
  const said = await serveTools.startServer(process.execPath,
                                            [path.join(web, 'serve.mjs'), site, '--isolated'])
    .then(usual => { usual.process.kill(); return usual.address; }, error => error.message);
  assert.match(said, /^http:\/\/localhost:8080\/$|EADDRINUSE.*:8080/, `FOLDER --isolated: ${said}`);
});

test('serve.mjs tags a file by its bytes: changed, it is sent again; the same bytes get 304',
  async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kandrel-etag-'));
    folders.push(folder);
    // A new build's page.js and its compressed copy, as scripts/web.sh writes
    // them; each write a second later than the one before, as a build comes
    // later than the last (writes a moment apart can share a time stamp).
    let writes = 0;
    const write = bytes => {
      const when = Date.now() / 1000 + writes++;
      const copies = [['page.js', bytes], ['page.js.br', zlib.brotliCompressSync(bytes)]];
      for (const [name, data] of copies) {
        fs.writeFileSync(path.join(folder, name), data);
        fs.utimesSync(path.join(folder, name), when, when);
      }
    };
    const first = fs.readFileSync(path.join(site, 'page.js'));
    // One byte changed, the size kept.
    const second = Buffer.from(first.toString('latin1').replace('use strict', 'USE STRICT'),
                               'latin1');
    write(first);
    const { address } = await serveMjs(folder);
    const decoders = { br: zlib.brotliDecompressSync, '': b => b };
    for (const coding of ['', 'br']) {
      const what = `page.js (coding "${coding}")`;
      const etag = (await get(address, 'page.js', { 'Accept-Encoding': coding })).headers.etag;
      const revalidate = { 'Accept-Encoding': coding, 'If-None-Match': etag };
      write(second);
      const changed = await get(address, 'page.js', revalidate);
      assert.equal(changed.status, 200, `a changed ${what}`);
      assert.ok(decoders[coding](changed.body).equals(second), `the changed bytes of ${what}`);
      assert.notEqual(changed.headers.etag, etag, `a changed ${what}`);
      write(first);
      const same = await get(address, 'page.js', revalidate);
      assert.equal(same.status, 304, `${what} written again with the same bytes`);
    }
  });
