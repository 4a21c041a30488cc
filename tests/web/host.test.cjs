// The page as a web host serves it: from a plain static server that sends no
// headers of its own (Python's http.server), where the page's service worker
// makes it isolated, keeps it for playing offline and brings in a new build;
// its installability; and web/serve.mjs's answers to good and bad requests.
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

const serveMjs = async () => {
  const server = await serveTools.serveSite(site);
  processes.push(server.process);
  return server;
};

// A static server that sends no header about isolation: the page must manage.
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

before(async () => {
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
});

after(async () => {
  await browser?.close();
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

// Waits until the game draws its frames; the page may reload itself before.
// Patient: a loaded machine has taken 16 s to start the game.
async function gameRuns(page) {
  const end = Date.now() + 60000;
  while (Date.now() < end) {
    try {
      if (await page.evaluate(() => typeof shown !== 'undefined' && shown.copied > 2))
        return;
    } catch {
      // the page was reloading
    }
    await sleep(50);
  }
  const state = await page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    const of = w => w && `${w.state} ${w.scriptURL}`;
    return { isolated: self.crossOriginIsolated, controller: of(navigator.serviceWorker.controller),
             installing: of(r?.installing), waiting: of(r?.waiting), active: of(r?.active),
             message: document.getElementById('message').textContent,
             stamps: { ...localStorage }, now: Date.now() };
  }).catch(error => String(error));
  assert.fail(`the game did not start: ${JSON.stringify(state)}`);
}

// Red clicks the middle column; the computer's blue disc must land where the
// engine says.
async function playsOneMove(page) {
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.move(box.x + (3 * CELL + CELL / 2) * box.width / W, box.y + 10);
  await page.mouse.down();
  await sleep(50);
  await page.mouse.up();
  const reply = Number(execFileSync(engineReply, ['3']).toString().split(' ')[0]);
  const end = Date.now() + 10000;
  let seen;
  while (Date.now() < end) {
    seen = await readBoard(page);
    if (seen.flat().filter(cell => cell !== 0).length === 2)
      break;
    await sleep(20);
  }
  const expected = Array.from({ length: 7 }, () => Array(6).fill(0));
  expected[3][0] = 1;
  expected[reply][reply === 3 ? 1 : 0] = -1;
  assert.deepEqual(seen, expected, 'red in the middle and the engine\'s reply');
}

test('a static server without headers: isolated after one reload, plays, and plays offline',
  async () => {
    const server = await staticServer(copyOfSite());
    const context = await browser.newContext();
    const page = await context.newPage();
    const loads = countLoads(page);
    await page.goto(server.address);
    await gameRuns(page);
    assert.ok(loads.count <= 2, `${loads.count} loads`);
    assert.equal(await page.evaluate(() => self.crossOriginIsolated), true);
    await playsOneMove(page);

    // No network, and no host either.
    server.process.kill();
    await context.setOffline(true);
    await page.reload();
    await gameRuns(page);
    await playsOneMove(page);
    await context.close();
  });

test('a new build on the host replaces the cached one within two visits, never mixed',
  async () => {
    const folder = copyOfSite();
    const server = await staticServer(folder);
    const context = await browser.newContext();
    let page = await context.newPage();
    // The build the page runs: index.html's and page.js's marks (none is the first).
    const build = async () => {
      await gameRuns(page);
      return page.evaluate(() => [
        document.querySelector('meta[name=build]')?.content || 'first',
        typeof kandrelBuild === 'undefined' ? 'first' : kandrelBuild,
      ]);
    };
    await page.goto(server.address);
    assert.deepEqual(await build(), ['first', 'first']);

    // The second build changes two files, and with them the worker's list.
    const edit = (name, from, to) => {
      const file = path.join(folder, name);
      fs.writeFileSync(file, fs.readFileSync(file, 'utf8').replace(from, to));
    };
    edit('index.html', '<title>', '<meta name="build" content="second">\n<title>');
    edit('page.js', "'use strict';", "'use strict';\nvar kandrelBuild = 'second';");
    execFileSync(process.execPath, [path.join(web, 'stamp-sw.mjs'), folder,
                                    ...pageFiles(folder)]);

    // Each visit opens the page in a new tab once the one before is closed, as
    // a player comes back to it. (Reloading a tab whose game runs, while a
    // new worker waits, has left Chromium's tab standing still here.)
    const seen = [];
    for (let i = 0; i < 2; i++) {
      await page.close();
      page = await context.newPage();
      await page.goto(server.address);
      const marks = await build();
      seen.push(marks);
      assert.equal(marks[0], marks[1], `one build's files, not ${marks}`);
      if (marks[0] === 'second') {
        await playsOneMove(page);
        break;
      }
      // A person's visits are further apart than the worker takes to fetch
      // and check the new build; wait for that before the next one.
      await page.waitForFunction(async () =>
        Boolean((await navigator.serviceWorker.getRegistration())?.waiting), null,
      { polling: 100, timeout: 60000 });
    }
    console.log(`# the visits after the change ran the builds ${JSON.stringify(seen)}`);
    assert.deepEqual(seen.at(-1), ['second', 'second'], `the visits ran ${JSON.stringify(seen)}`);
    await context.close();
  });

test('a page that cannot be made isolated plays without threads, and reloads at most once',
  async () => {
    const broken = copyOfSite();
    // A worker that leaves out a header: the page stays not isolated.
    const sw = path.join(broken, 'sw.js');
    fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8')
      .replace("'Cross-Origin-Embedder-Policy': 'require-corp',", ''));
    const cases = [
      ['a worker that cannot isolate', broken, {}, 2],
      ['no service worker allowed', copyOfSite(), { serviceWorkers: 'block' }, 1],
    ];
    for (const [what, folder, options, most] of cases) {
      const server = await staticServer(folder);
      const context = await browser.newContext(options);
      const page = await context.newPage();
      const loads = countLoads(page);
      await page.goto(server.address);
      await gameRuns(page);
      await sleep(1500); // time for a reload that must not come
      assert.deepEqual(await page.evaluate(() => [self.crossOriginIsolated, running.build.name]),
                       [false, 'nothreads'], what);
      await playsOneMove(page);
      assert.ok(loads.count <= most, `${what}: ${loads.count} loads`);
      await context.close();
    }
  });

test('Chromium finds the page installable', async () => {
  const { address } = await serveMjs();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kandrel-profile-'));
  folders.push(profile);
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', args: ['--no-sandbox'],
  });
  const page = await context.newPage();
  await page.goto(address);
  await gameRuns(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const { errors } = await cdp.send('Page.getAppManifest');
  assert.deepEqual(errors, []);
  await context.close();
});

test('after Esc, Enter or Space on the focused "Play again" starts a new game', async () => {
  const { address } = await serveMjs();
  for (const key of ['Enter', 'Space']) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(address);
    await gameRuns(page);
    await page.keyboard.press('Escape');
    const button = page.getByRole('button', { name: 'Play again' });
    await button.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Play again');
    await Promise.all([page.waitForEvent('load'), page.keyboard.press(key)]);
    await gameRuns(page);
    await context.close();
  }
});

// --- web/serve.mjs ---

// Sends `request` as it is on a connection of its own, which the server
// closes after its answer; resolves to the answer's status line ('' if the
// server closed without one).
function rawRequest(port, request) {
  return new Promise((resolve, reject) => {
    let answer = '';
    const socket = net.connect(port, '127.0.0.1', () => socket.write(request));
    socket.on('data', data => { answer += data; });
    socket.on('close', () => resolve(answer.split('\r\n')[0]));
    socket.on('error', reject);
  });
}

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
    const status = await rawRequest(port, `${line}\r\nHost: localhost\r\nConnection: close\r\n\r\n`);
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
      assert.equal(answer.headers['cross-origin-embedder-policy'], 'require-corp', what);
      assert.ok(decoders[coding](answer.body).equals(bytes), `${what}: the file's bytes`);
      const etag = answer.headers.etag;
      tags.add(etag);
      const again = await get(address, name, { 'Accept-Encoding': accept, 'If-None-Match': etag });
      assert.equal(again.status, 304, what);
      assert.equal(again.body.length, 0, what);
    }
    assert.equal(tags.size, 3, `${name}: one ETag for each coding`);
  }
  const stale = await get(address, 'page.js', { 'If-None-Match': '"an-older-build"' });
  assert.equal(stale.status, 200);
});
