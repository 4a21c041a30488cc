// Measures what the page costs to load through web/serve.mjs: a first visit
// with an empty cache, then a reload. The figure is what the server sent, as
// a proxy in front of it counts it (headers included), whoever asked: the
// page, its frame, its service worker. Beside it, each request of theirs as
// Chromium saw it (CDP's encodedDataLength); what the browser's cache or the
// service worker answered is listed apart, as it never reached the network.
// Run by hand after scripts/web.sh has built the page:
//   node tests/web/bench-load.cjs [build-web]
// It drives Debian's Chromium over its DevTools pipe, without playwright.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { serveSite } = require('./serve.cjs');
const { wireCounter } = require('./wire.cjs');

const site = path.resolve(process.argv[2] || 'build-web');
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

async function startServer() {
  const { process: server, address } = await serveSite(site);
  return { server, address };
}

// Chromium's DevTools protocol over --remote-debugging-pipe: JSON messages
// ending in a NUL byte, written to its fd 3 and read from its fd 4.
function startChromium(profile) {
  const chromium = spawn('/usr/bin/chromium', ['--headless=new', '--no-sandbox',
    '--remote-debugging-pipe', `--user-data-dir=${profile}`, 'about:blank'],
  { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
  let id = 0, buffer = '';
  const waiting = new Map();
  const listeners = [];
  chromium.stdio[4].on('data', data => {
    buffer += data;
    let end;
    while ((end = buffer.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffer.slice(0, end));
      buffer = buffer.slice(end + 1);
      if (message.id && waiting.has(message.id)) {
        const { resolve, reject } = waiting.get(message.id);
        waiting.delete(message.id);
        if (message.error)
          reject(new Error(JSON.stringify(message.error)));
        else
          resolve(message.result);
      } else if (message.method) {
        for (const listener of listeners)
          listener(message);
      }
    }
  });
  // A question to a document that a reload tears down may never be answered:
  // after `ms` it fails, and the caller may ask again.
  const send = (method, params = {}, sessionId, ms = 10000) => new Promise((resolve, reject) => {
    const asked = ++id;
    const timer = setTimeout(() => {
      waiting.delete(asked);
      reject(new Error(`${method}: no answer in ${ms} ms`));
    }, ms);
    waiting.set(asked, {
      resolve: result => { clearTimeout(timer); resolve(result); },
      reject: error => { clearTimeout(timer); reject(error); },
    });
    chromium.stdio[3].write(JSON.stringify({ id: asked, method, params, sessionId }) + '\0');
  });
  return { chromium, send, on: listener => listeners.push(listener) };
}

// A page on another origin (127.0.0.1, where the game is on localhost) that
// shows the game in a frame, as a blog would.
async function startEmbedding(game) {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(
      `<!DOCTYPE html><title>A blog</title><iframe src="${game}" width="700" height="560">` +
      '</iframe>');
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  return { server, address: `http://127.0.0.1:${server.address().port}/` };
}

// A first visit and a reload in a browser of its own, with an empty profile:
// of the page itself, or of a page that shows it in a frame.
async function visits(address, wire, framed) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kandrel-bench-'));
  const cdp = startChromium(profile);
  const requests = new Map(); // by session and request id
  const autoAttach = { autoAttach: true, waitForDebuggerOnStart: true, flatten: true };
  cdp.on(message => {
    const { method, params, sessionId } = message;
    if (method === 'Target.attachedToTarget') {
      const session = params.sessionId;
      let kind = params.targetInfo.type;
      // The service worker is attached to both the browser and the page:
      // its requests are counted from the first session only.
      if (cdp.attached.has(params.targetInfo.targetId))
        kind = 'again';
      cdp.attached.add(params.targetInfo.targetId);
      cdp.targets.set(session, kind);
      // Sent together: a worker may answer only once it runs.
      const ignore = () => {};
      cdp.send('Network.enable', {}, session).catch(ignore);
      cdp.send('Target.setAutoAttach', autoAttach, session).catch(ignore);
      cdp.send('Runtime.runIfWaitingForDebugger', {}, session).catch(ignore);
      return;
    }
    if (method === 'Target.detachedFromTarget') { // a frame's document that a reload replaced
      cdp.targets.delete(params.sessionId);
      return;
    }
    const key = `${sessionId} ${params?.requestId}`;
    if (method === 'Network.requestWillBeSent' && params.request.url.startsWith(cdp.origin) &&
        cdp.targets.get(sessionId) !== 'again')
      requests.set(key, { url: params.request.url, kind: cdp.targets.get(sessionId) });
    else if (method === 'Network.responseReceived' && requests.has(key))
      Object.assign(requests.get(key), {
        status: params.response.status,
        cached: params.response.fromServiceWorker ? 'service worker'
          : params.response.fromDiskCache ? 'disk cache' : '',
      });
    else if (method === 'Network.loadingFinished' && requests.has(key))
      requests.get(key).bytes = params.encodedDataLength;
    else if (method === 'Network.loadingFailed' && requests.has(key))
      requests.get(key).failed = params.errorText;
  });
  cdp.targets = new Map();
  cdp.attached = new Set();
  cdp.origin = address;
  await cdp.send('Target.setAutoAttach', autoAttach);
  // The tab Chromium opened: a tab of its own would stay in the background,
  // where it draws no frames.
  let page;
  while (!(page = [...cdp.targets].find(([, kind]) => kind === 'page')?.[0]))
    await sleep(50);

  // The game's own document: the page's, or its frame's.
  const game = () => framed ? [...cdp.targets].find(([, kind]) => kind === 'iframe')?.[0] : page;
  const embedding = framed ? await startEmbedding(address) : null;
  // Asked often and briefly: a question that went to the document before a
  // reload would otherwise hold the figure until its 10 s ran out.
  const gameRuns = async () => {
    const end = Date.now() + 30000;
    while (Date.now() < end) {
      const { result } = await cdp.send('Runtime.evaluate', {
        expression: 'typeof shown !== "undefined" && shown.copied > 2' }, game(), 250)
        .catch(() => ({}));
      if (result?.value === true)
        return;
      await sleep(50);
    }
    throw new Error('the game did not start');
  };
  // Waits for the page's service worker. A reload can replace the frame's
  // document between the look for it and the question: then ask the new one.
  const workerReady = async () => {
    const end = Date.now() + 30000;
    for (;;) {
      try {
        return await cdp.send('Runtime.evaluate', {
          expression: 'navigator.serviceWorker.ready.then(() => 1)', awaitPromise: true }, game());
      } catch (error) {
        if (Date.now() > end)
          throw error;
        await sleep(50);
      }
    }
  };
  // Loads the page as `how` says, waits for the game and for the service
  // worker's own fetches, and prints what came over the wire, file by file,
  // and how many requests the browser's cache or the service worker answered.
  const measure = async (what, how) => {
    requests.clear();
    wire.clear();
    const started = Date.now();
    await how();
    await gameRuns();
    const firstFrame = Date.now() - started;
    await workerReady();
    await sleep(3000);
    const all = [...requests.values()];
    const network = all.filter(r => !r.cached && !r.failed);
    const total = wire.bytes;
    console.log(`\n${what}: the server sent ${total} bytes (${(total / 1024).toFixed(1)} KiB) ` +
      `in ${wire.answers.length} answers; the browser's cache or the service worker answered ` +
      `${all.length - network.length - all.filter(r => r.failed).length} requests; ` +
      `game drawing after ${firstFrame} ms`);
    const byName = new Map();
    for (const { name, status, bytes } of wire.answers) {
      const key = `${name.slice(1) || '(index)'} [${status}]`;
      const entry = byName.get(key) || { count: 0, bytes: 0 };
      entry.count++;
      entry.bytes += bytes;
      byName.set(key, entry);
    }
    for (const [name, { count, bytes }] of [...byName].sort((a, b) => b[1].bytes - a[1].bytes))
      console.log(`  ${String(bytes).padStart(8)} bytes  ${count}x ${name}`);
    return { total, network };
  };

  const first = await measure(`${framed ? 'in a frame of another origin' : 'the page'}, ` +
                              'first visit, empty cache',
  () => cdp.send('Page.navigate', { url: framed ? embedding.address : address }, page));
  const reload = await measure('reload', () => cdp.send('Page.reload', {}, page));
  // As host.test.cjs counts them: in KiB, as the page's guide gives its figures.
  console.log('targets: first visit at most 100 KB ' +
    `(${first.total <= 100 * 1024 ? 'met' : 'NOT met'}),` +
    ` reload at most 20 KB (${reload.total <= 20 * 1024 ? 'met' : 'NOT met'})`);
  // Each visitor fetches the program once (the service worker then takes its
  // copies from the browser's cache), as Chromium reports the page's requests.
  const programs = first.network.filter(r => /\/kandrel[\w.-]*\.(js|wasm)$/.test(r.url) &&
                                        r.kind !== 'service_worker')
    .map(r => new URL(r.url).pathname.slice(1)).sort();
  console.log(`the program's files the page fetched on the first visit: ${programs.join(' ')}`);
  cdp.chromium.kill();
  embedding?.server.close();
  await sleep(500);
  fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
}

async function main() {
  const { server, address: direct } = await startServer();
  const { proxy, wire, address } = await wireCounter(new URL(direct).port);
  await visits(address, wire, false);
  await visits(address, wire, true);
  server.kill();
  proxy.close();
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
