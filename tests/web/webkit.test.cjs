// Plays Kandrel's page in Debian's WebKitGTK: its MiniBrowser, which has no
// headless mode, on an Xvfb of its own, driven through WebKitWebDriver by
// the plain WebDriver client in webdriver.cjs. From a plain static host: the
// game runs on the first load and fetches each of the program's files once;
// then the same play as in Firefox: its frames at the display's pace, a line whose
// every reply is the engine's with its words in the live region, Space, the
// keys 6 and 7, Esc and "Play again", and a reload with the host gone; then
// the page, a line of clicks and Esc in a MiniBrowser in a German locale. Run by scripts/web.sh:
//   KANDREL_SITE=build-web KANDREL_ENGINE_REPLY=build/tests/web/engine_reply \
//     node --test tests/web/webkit.test.cjs
'use strict';
const { test, before, after } = require('node:test');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const net = require('node:net');
const engines = require('./engines.cjs');
const webdriver = require('./webdriver.cjs');

const site = process.env.KANDREL_SITE;
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const children = [];
// A German locale of the tests' own: WebKitGTK takes its languages from the
// locale, which must exist, and this machine may have none but C.
const locales = fs.mkdtempSync(path.join(os.tmpdir(), 'kandrel-locales-'));
let server, session, page, navigated;

// An Xvfb that picks a free display itself; resolves to its name (":N").
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-noreset', '-nolisten', 'tcp',
                              '-screen', '0', '1280x1024x24'],
                     { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  children.push(xvfb);
  return engines.within(10000, 'starting Xvfb', new Promise((resolve, reject) => {
    xvfb.stdio[3].on('data', data => resolve(`:${String(data).trim()}`));
    xvfb.on('exit', code => reject(new Error(`Xvfb ended with ${code}`)));
  }));
}

// A port that no one listens on, for WebKitWebDriver.
function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    }).on('error', reject);
  });
}

// The shape of page that engines.cjs drives, over a WebDriver session.
function driven(session) {
  return {
    evaluate: session.evaluate,
    click: (x, y) => session.actions({
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [{ type: 'pointerMove', x, y, origin: 'viewport', duration: 0 },
                { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 50 },
                { type: 'pointerUp', button: 0 }],
    }),
    press: key => {
      const value = { Space: ' ', Escape: '\uE00C' }[key] || key;
      return session.actions({
        type: 'key', id: 'keyboard',
        actions: [{ type: 'keyDown', value }, { type: 'pause', duration: 50 },
                  { type: 'keyUp', value }],
      });
    },
    reload: session.refresh,
  };
}

// A MiniBrowser on `display` with the environment `env` added, through a
// WebKitWebDriver of its own; resolves to the session.
async function startMiniBrowser(display, env = {}) {
  const port = await freePort();
  // The tests need no accessibility bus, and there is no session bus to ask
  // for one on: GTK is told not to look.
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, DISPLAY: display, NO_AT_BRIDGE: '1', ...env }, stdio: 'ignore',
  });
  children.push(driver);
  const base = `http://127.0.0.1:${port}`;
  await webdriver.ready(base);
  return engines.within(60000, 'starting MiniBrowser', webdriver.openSession(base, {
    browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
  }));
}

let display;
const sessions = [];

before(async () => {
  server = await engines.staticServer(site);
  children.push(server.process);
  display = await startXvfb();
  session = await startMiniBrowser(display);
  sessions.push(session);
  page = driven(session);
  navigated = Date.now();
  await engines.within(60000, 'the first load', session.navigate(server.address));
});

after(async () => {
  for (const each of sessions)
    await each.close().catch(() => {});
  for (const child of children.reverse())
    child.kill();
  fs.rmSync(locales, { recursive: true, force: true });
});

test('a plain static host: the game runs on the first load, each of its files fetched once',
  () => engines.firstVisit(page, navigated));

// The play that both engines share, on this engine's page.
engines.playTests(() => page, () => server.process.kill());

// A German visitor: MiniBrowser in a German locale (its navigator.languages
// is then ['de-DE']), from a host of its own.
engines.germanTests(async () => {
  execFileSync('localedef', ['-i', 'de_DE', '-f', 'UTF-8', path.join(locales, 'de_DE.UTF-8')]);
  const host = await engines.staticServer(site);
  children.push(host.process);
  const german = await startMiniBrowser(display, { LOCPATH: locales, LANG: 'de_DE.UTF-8',
                                                   LANGUAGE: '', LC_ALL: '' });
  sessions.push(german);
  await engines.within(60000, 'the first load in German', german.navigate(host.address));
  return { page: driven(german), close: async () => host.process.kill() };
});
