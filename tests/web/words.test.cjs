// What the arrows, Space and R say on the page, read from the live region
// (#said, its newest line last) in Debian's headless Chromium driven by
// playwright-core. Run by scripts/web.sh:
//   KANDREL_SITE=build-web KANDREL_ENGINE_REPLY=build/tests/web/engine_reply \
//     node --test tests/web/words.test.cjs
// The lines are the program's (game/Words.cpp); the computer's reply is
// checked against the native engine's (engine_reply).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');
const { serveSite } = require('./serve.cjs');

const site = process.env.KANDREL_SITE;
const engineReply = process.env.KANDREL_ENGINE_REPLY;

let browser, server, address;

before(async () => {
  ({ process: server, address } = await serveSite(site));
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
});

after(async () => {
  await browser?.close();
  server?.kill();
});

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

function nativeReply(columns) {
  return Number(execFileSync(engineReply, columns.map(String)).toString().split(' ')[0]);
}

// The live region's lines, oldest first, as a voice says them: a line equal to
// the one before ends in a no-break space there, so that Orca does not take it
// for the same news.
const lines = page => page.$$eval('#said > p', ps => ps.map(p => p.textContent.trimEnd()));

// Presses the keys, `gap` ms apart, and waits until the lines that came since
// hold `text`; returns those lines, joined as a reader would hear them.
async function pressAndHear(page, keys, text, gap = 0) {
  const before = (await lines(page)).length;
  for (const [i, key] of keys.entries()) {
    if (i > 0)
      await sleep(gap);
    await page.keyboard.press(key);
  }
  const end = Date.now() + 10000;
  let heard = '';
  while (Date.now() < end) {
    heard = (await lines(page)).slice(before).join(' ');
    if (heard.includes(text))
      break;
    await sleep(10);
  }
  assert.ok(heard.includes(text), `after ${keys}: ${JSON.stringify(heard)}, not ${text}`);
  await sleep(300); // any further line of the same keys
  return (await lines(page)).slice(before).join(' ');
}

test('the arrows say where the cursor stops, Space and R what they do', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(error));
  await page.goto(address);
  await page.waitForFunction(() => typeof shown !== 'undefined' && shown.copied > 2);
  // The pointer crosses the board to column 4; the mouse says nothing.
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.move(box.x + 1, box.y + 1);
  await page.mouse.move(box.x + box.width / 2, box.y + 1, { steps: 10 });
  await sleep(300);
  assert.deepEqual(await lines(page), [], 'the mouse speaks');

  // A quick run of arrows, each in a frame of its own, says only where it stopped.
  const run = await pressAndHear(page, ['ArrowLeft', 'ArrowLeft', 'ArrowLeft'],
    'Column 1: empty.', 30);
  assert.equal(run, 'Column 1: empty.', 'a quick run of Left');
  assert.equal(await pressAndHear(page, ['ArrowLeft'], 'Column 1 is the left edge.'),
    'Column 1 is the left edge.');
  assert.equal(await pressAndHear(page, ['ArrowRight'], 'Column 2: empty.'), 'Column 2: empty.');

  // Enter drops red's disc where the cursor stands; Space takes it back.
  const reply = nativeReply([1]);
  assert.notEqual(reply, 1);
  await pressAndHear(page, ['Enter'], `Blue in column ${reply + 1}, row 1. Your turn.`);
  assert.equal(await pressAndHear(page, ['Space'], 'Red taken back'),
    'Red taken back from column 2. Your turn, with blue.');
  const nothing = 'Nothing to take back in column 2.';
  assert.equal(await pressAndHear(page, ['Space'], nothing), nothing);
  assert.equal(await pressAndHear(page, ['KeyR'], nothing), nothing, 'R says it again');
  // With Ctrl, R is the browser's: it reloads the page.
  const kept = await page.evaluate(() => {
    const event = new KeyboardEvent('keydown',
      { code: 'KeyR', key: 'r', ctrlKey: true, bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    return !event.defaultPrevented;
  });
  assert.ok(kept, 'the page took Ctrl+R from the browser');
  assert.deepEqual(errors, []);
  await context.close();
});
