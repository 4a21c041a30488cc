// Plays Kandrel's page in Debian's Firefox ESR, headless, driven by
// puppeteer-core over WebDriver BiDi, from a plain static host: the game runs
// on the first load, its frames at the display's pace. A line of clicks
// whose every reply is the engine's, its words in the live region, Space, the
// keys 6 and 7, Esc and "Play again", and a reload with the host gone. The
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

before(async () => {
  server = await engines.staticServer(site);
  browser = await engines.within(60000, 'starting Firefox', puppeteer.launch({
    browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
    protocolTimeout: 30000,
  }));
  const tab = await engines.within(30000, 'a tab', browser.newPage());
  tab.setDefaultTimeout(30000);
  page = driven(tab);
  navigated = Date.now();
  await engines.within(30000, 'the first load', tab.goto(server.address));
});

after(async () => {
  await engines.within(30000, 'closing Firefox', browser?.close()).catch(error => {
    console.log(`# ${error.message}`);
    browser.process()?.kill('SIGKILL');
  });
  server?.process.kill();
});

test('a plain static host: the game runs on the first load, each of its files fetched once',
  () => engines.firstVisit(page, navigated));

// The play that both engines share, on this engine's page.
engines.playTests(() => page, () => server.process.kill());
