// Plays Kandrel's page in Debian's Firefox ESR, headless, driven by
// puppeteer-core over WebDriver BiDi, from a plain static host: the game runs
// on the first load, its frames at the display's pace. A line of clicks
// whose every reply is the engine's, its words in the live region, Space, the
// keys 6 and 7, Esc and "Play again", and a reload with the host gone; then
// the page, a line of clicks and Esc in a Firefox that asks for German. The
// cases that Chromium covers alone (the other keys, touch, sizes, axe-core,
// the host's answers) are not repeated here. Run by scripts/web.sh:
//   KANDREL_SITE=build-web KANDREL_ENGINE_REPLY=build/tests/web/engine_reply \
//     node --test tests/web/firefox.test.cjs
'use strict';
const { test, before, after } = require('node:test');
const puppeteer = require('puppeteer-core');
const engines = require('./engines.cjs');

const site = process.env.KANDREL_SITE;

let browser, server, page, navigated;

// The shape of page that engines.cjs drives, over puppeteer's page.
function driven(tab) {
  const errors = [];
  tab.on('pageerror', error => errors.push(String(error.message)));
  return {
    evaluate: (fn, arg) => tab.evaluate(fn, arg),
    click: async (x, y) => {
      await tab.mouse.move(x, y);
      await tab.mouse.down();
      await engines.sleep(50);
      await tab.mouse.up();
    },
    // Over BiDi a key is its character: Space is ' '.
    press: key => tab.keyboard.press(key === 'Space' ? ' ' : key),
    reload: () => tab.reload(),
    errors: () => errors,
  };
}

// Firefox with the preferences `prefs` (its languages), and a tab.
async function launch(prefs = {}) {
  const firefox = await engines.within(60000, 'starting Firefox', puppeteer.launch({
    browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
    protocolTimeout: 30000, extraPrefsFirefox: prefs,
  }));
  const tab = await engines.within(30000, 'a tab', firefox.newPage());
  tab.setDefaultTimeout(30000);
  return { firefox, tab };
}

async function close(firefox) {
  await engines.within(30000, 'closing Firefox', firefox?.close()).catch(error => {
    console.log(`# ${error.message}`);
    firefox.process()?.kill('SIGKILL');
  });
}

before(async () => {
  server = await engines.staticServer(site);
  let tab;
  ({ firefox: browser, tab } = await launch());
  page = driven(tab);
  navigated = Date.now();
  await engines.within(30000, 'the first load', tab.goto(server.address));
});

after(async () => {
  await close(browser);
  server?.process.kill();
});

test('a plain static host: the game runs on the first load, each of its files fetched once',
  () => engines.firstVisit(page, navigated));

// The play that both engines share, on this engine's page.
engines.playTests(() => page, () => server.process.kill());

// A German visitor: Firefox asks for German first (its navigator.languages
// is then ['de-DE', 'de']), from a host of its own.
engines.germanTests(async () => {
  const host = await engines.staticServer(site);
  const { firefox, tab } = await launch({ 'intl.accept_languages': 'de-DE,de' });
  await engines.within(30000, 'the first load in German', tab.goto(host.address));
  return { page: driven(tab), close: async () => { await close(firefox); host.process.kill(); } };
});
