// What a player who cannot see the board hears of Kandrel's page, and what
// the page's outside judge (axe-core) says of it, in Debian's headless
// Chromium driven by playwright-core. Run by scripts/web.sh:
//   KANDREL_SITE=build-web KANDREL_ENGINE_REPLY=build/tests/web/engine_reply \
//     node --test tests/web/speech.test.cjs
// Every line comes from the program (game/Words.cpp) and is checked against
// the board that the canvas shows; every computer reply against the native
// engine's (engine_reply). The arrows, Space and R say what they do, and the
// mouse says nothing. Each line carries its language; a browser that asks
// for German gets the page, and every line of a whole game, in German.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');
const { readBoard, W, H } = require('./canvas.cjs');
const { serveSite } = require('./serve.cjs');
const { inLanguage } = require('./engines.cjs');

const site = process.env.KANDREL_SITE;
const engineReply = process.env.KANDREL_ENGINE_REPLY;
const axeSource = require.resolve('axe-core/axe.min.js');
// A red four: red's columns, against the computer's own replies.
const RED_WINS = [3, 3, 3, 0, 1, 0, 2, 2];
// A blue four, made by the computer's fourth reply along the bottom row.
const BLUE_WINS = [0, 0, 1, 0];
const AGAIN = 'Any column starts a new game.';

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

// A page with the game drawing its frames.
async function openGame(options = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(error));
  await page.goto(address);
  await page.waitForFunction(() => typeof shown !== 'undefined' && shown.copied > 2);
  // The cursor disc starts at the board's centre, over discs that canvasBoard
  // reads: the pointer takes it to the top edge, which no reading reaches.
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + 1);
  page.errors = errors;
  return page;
}

// The live region's lines, oldest first, as a voice says them: a line equal to
// the one before ends in a no-break space there, so that Orca does not take it
// for the same news.
const lines = page => page.$$eval('#said > p', ps => ps.map(p => p.textContent.trimEnd()));

// Presses `key` and waits for `count` new lines in the live region; returns them.
async function pressAndHear(page, key, count) {
  const before = (await lines(page)).length;
  await page.keyboard.press(key);
  await page.waitForFunction(([n]) => document.querySelectorAll('#said > p').length >= n,
    [before + count], { timeout: 10000 });
  await sleep(250); // no further line may follow: lines are joined for 100 ms
  const heard = (await lines(page)).slice(before);
  assert.equal(heard.length, count, `after ${key}: ${JSON.stringify(heard)}`);
  return heard;
}

// Waits until the canvas shows `board`.
async function seeBoard(page, board, what) {
  const end = Date.now() + 10000;
  let shownBoard;
  while (Date.now() < end) {
    shownBoard = await readBoard(page);
    if (JSON.stringify(shownBoard) === JSON.stringify(board))
      break;
    await sleep(10);
  }
  assert.deepEqual(shownBoard, board, `${what}: the canvas`);
}

// A game as the test follows it: the board, and the columns played, red first.
const newGame = () => ({ board: Array.from({ length: 7 }, () => Array(6).fill(0)), played: [] });
const drop = (board, column, side) => {
  const row = board[column].indexOf(0);
  board[column][row] = side;
  return row;
};

// Red's disc by its number key, and the computer's reply: both heard in one
// line, red's first (a screen reader then cannot hear them in the wrong
// order), the reply's column the engine's, and both where the canvas shows
// them. Returns what the line says after the discs (whose turn, or the
// result); with `redEnds` red's disc ends the game.
async function move(page, game, column, redEnds = false) {
  const row = drop(game.board, column, 1);
  game.played.push(column);
  const [heard] = await pressAndHear(page, `Digit${column + 1}`, 1);
  const discs = [`Red in column ${column + 1}, row ${row + 1}. `];
  if (!redEnds) {
    const reply = nativeReply(game.played);
    const replyRow = drop(game.board, reply, -1);
    game.played.push(reply);
    discs.push(`Blue in column ${reply + 1}, row ${replyRow + 1}. `);
  }
  assert.ok(heard.startsWith(discs.join('')), `${JSON.stringify(heard)}, not ${discs.join('')}`);
  await seeBoard(page, game.board, `after ${game.played}`);
  return heard.slice(discs.join('').length);
}

// The German words of the last line heard: the game's own, marked as German.
const lastGerman = page => page.$eval('#said > p:last-child [lang="de"]', s => s.textContent);

// Runs axe-core on the page; the violations' ids and targets.
async function violations(page) {
  if (!(await page.evaluate(() => typeof axe !== 'undefined')))
    await page.addScriptTag({ path: axeSource });
  const found = await page.evaluate(async () => (await axe.run()).violations);
  return found.map(v => `${v.id}: ${v.nodes.map(n => n.target).join(' ')}`);
}

test('a whole game by the number keys is heard move by move, as the canvas shows it',
  async () => {
    const page = await openGame();
    let game = newGame();
    // Red's last disc makes four: the result is heard instead of a reply.
    for (const column of RED_WINS.slice(0, -1))
      assert.equal(await move(page, game, column), 'Your turn.');
    assert.equal(await move(page, game, RED_WINS.at(-1), true),
      `Rot gewinnt! Red wins: four in row 2, columns 1 to 4. ${AGAIN}`);
    assert.equal(await lastGerman(page), 'Rot gewinnt!');
    assert.deepEqual(await pressAndHear(page, 'Space', 1), [`The game is over. ${AGAIN}`]);

    assert.deepEqual(await pressAndHear(page, 'Digit1', 1), ['New game. Your turn.']);
    game = newGame();
    await seeBoard(page, game.board, 'the new game');
    await move(page, game, 3);
    // Space takes back the top disc of the column clicked last: red's here,
    // as the engine does not answer in the same column.
    assert.notEqual(game.played[1], 3);
    assert.deepEqual(await pressAndHear(page, 'Space', 1),
      ['Red taken back from column 4. Your turn, with blue.']);
    game.board[3][0] = 0;
    await seeBoard(page, game.board, 'after the take-back');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

test('the computer\'s four is heard with its disc, in German and English', async () => {
  const page = await openGame();
  const game = newGame();
  for (const column of BLUE_WINS.slice(0, -1))
    assert.equal(await move(page, game, column), 'Your turn.');
  assert.equal(await move(page, game, BLUE_WINS.at(-1)),
    `Blau gewinnt! Blue wins: four in row 1, columns 3 to 6. ${AGAIN}`);
  assert.equal(await lastGerman(page), 'Blau gewinnt!');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a full column says why its key does nothing; B reads the board out', async () => {
  const page = await openGame();
  const board = page.getByRole('application', { name: 'Kandrel' })
    .getByRole('toolbar', { name: /^Kandrel, 7 columns by 6 rows/ });
  assert.equal(await board.count(), 1);
  assert.ok(await page.evaluate(() => Module.kandrelKeys.includes('KeyB')),
    'the page passes B on to the game');
  // Red's four discs and the engine's replies fill column 4 without a four.
  const game = newGame();
  for (let i = 0; i < 4; i++)
    assert.equal(await move(page, game, 3), 'Your turn.');
  assert.ok(game.board[3].every(c => c !== 0), JSON.stringify(game));
  assert.deepEqual(await pressAndHear(page, 'Digit4', 1), ['Column 4 is full.']);
  // The reading, of the board that the canvas shows: each column bottom up.
  const expected = game.board.map((column, x) => {
    const discs = column.filter(c => c).map(c => (c === 1 ? 'red' : 'blue'));
    return `Column ${x + 1}: ${discs.join(', ') || 'empty'}.`;
  });
  assert.deepEqual(await pressAndHear(page, 'KeyB', 1), [`${expected.join(' ')} Your turn.`]);
  await page.context().close();
});

test('axe-core finds nothing amiss during a game and after a result', async () => {
  for (const options of [{}, { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 }]) {
    const page = await openGame(options);
    const what = JSON.stringify(options);
    assert.deepEqual(await violations(page), [], `${what}: at the start`);
    await pressAndHear(page, 'Digit4', 1);
    await page.keyboard.press('KeyB');
    assert.deepEqual(await violations(page), [], `${what}: during a game`);
    const played = [3, nativeReply([3])];
    const over = () => document.querySelector('#said > p:last-child [lang="de"]') !== null;
    for (const column of RED_WINS.slice(1)) {
      // Only the first moves of the line are the same when the reply to 3 differs.
      if (await page.evaluate(over))
        break;
      await page.keyboard.press(`Digit${column + 1}`);
      await sleep(200);
    }
    await page.waitForFunction(over, null, { timeout: 10000 });
    assert.deepEqual(await violations(page), [], `${what}: after the result`);
    await page.context().close();
  }
});

test('the help sits beside the board, or takes one line above it', async () => {
  const cases = [
    // viewport, device pixel ratio, where the help goes
    [{ width: 1280, height: 720 }, 1, 'beside'],
    [{ width: 390, height: 844 }, 3, 'above'], // a phone held upright
    [{ width: 1280, height: 980 }, 1, 'over'], // a line above would halve the board
  ];
  for (const [viewport, deviceScaleFactor, where] of cases) {
    const page = await openGame({ viewport, deviceScaleFactor });
    const what = `${viewport.width}x${viewport.height} at ${deviceScaleFactor}`;
    const got = await page.evaluate(() => {
      const help = document.getElementById('help').getBoundingClientRect();
      const board = document.getElementById('screen').getBoundingClientRect();
      return { layout: document.querySelector('main').className, help: help.toJSON(),
               board: board.toJSON(), fits: document.documentElement.scrollHeight <= innerHeight };
    });
    assert.equal(got.layout, where, what);
    assert.ok(got.fits, `${what}: no scrolling`);
    if (where === 'beside')
      assert.ok(got.help.right <= got.board.left, `${what}: ${JSON.stringify(got)}`);
    else
      assert.ok(got.help.height <= 40, `${what}: one line, ${got.help.height} px`);
    if (where === 'above')
      assert.ok(got.help.bottom <= got.board.top, `${what}: above the board`);
    await page.context().close();
  }
});

test('the board has the focus on load and after "Play again"; Esc\'s box leaves the help readable',
  async () => {
    const focused = page => page.evaluate(() => document.activeElement?.id);
    const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width &&
                              a.y < b.y + b.height && b.y < a.y + a.height;
    for (const [viewport, deviceScaleFactor] of [[{ width: 1280, height: 720 }, 1],
      [{ width: 390, height: 844 }, 3], [{ width: 1280, height: 980 }, 1]]) {
      const what = `${viewport.width}x${viewport.height}`;
      const page = await openGame({ viewport, deviceScaleFactor });
      assert.equal(await focused(page), 'screen', `${what}: on load`);
      await page.keyboard.press('Escape');
      await page.getByRole('button', { name: 'Play again' }).waitFor();
      const box = await page.locator('#message').boundingBox();
      const help = await page.locator('#help').boundingBox();
      assert.ok(!overlap(box, help), `${what}: ${JSON.stringify({ box, help })}`);
      // Enter presses the focused button; the page loads anew.
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => typeof shown !== 'undefined' && shown.copied > 2 &&
                                       document.getElementById('message').hidden);
      assert.equal(await focused(page), 'screen', `${what}: after "Play again"`);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    }
  });

// Presses the keys, `gap` ms apart, and waits until the lines that came since
// hold `text`; returns those lines, joined as a reader would hear them.
async function pressKeysAndHear(page, keys, text, gap = 0) {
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
  const page = await openGame();
  // The pointer crosses the board to column 4; the mouse says nothing.
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.move(box.x + 1, box.y + 1);
  await page.mouse.move(box.x + box.width / 2, box.y + 1, { steps: 10 });
  await sleep(300);
  assert.deepEqual(await lines(page), [], 'the mouse speaks');

  // A quick run of arrows, each in a frame of its own, says only where it stopped.
  const run = await pressKeysAndHear(page, ['ArrowLeft', 'ArrowLeft', 'ArrowLeft'],
    'Column 1: empty.', 30);
  assert.equal(run, 'Column 1: empty.', 'a quick run of Left');
  assert.equal(await pressKeysAndHear(page, ['ArrowLeft'], 'Column 1 is the left edge.'),
    'Column 1 is the left edge.');
  assert.equal(await pressKeysAndHear(page, ['ArrowRight'], 'Column 2: empty.'), 'Column 2: empty.');

  // Enter drops red's disc where the cursor stands; Space takes it back.
  const reply = nativeReply([1]);
  assert.notEqual(reply, 1);
  await pressKeysAndHear(page, ['Enter'], `Blue in column ${reply + 1}, row 1. Your turn.`);
  assert.equal(await pressKeysAndHear(page, ['Space'], 'Red taken back'),
    'Red taken back from column 2. Your turn, with blue.');
  const nothing = 'Nothing to take back in column 2.';
  assert.equal(await pressKeysAndHear(page, ['Space'], nothing), nothing);
  assert.equal(await pressKeysAndHear(page, ['KeyR'], nothing), nothing, 'R says it again');
  // With Ctrl, R is the browser's: it reloads the page.
  const kept = await page.evaluate(() => {
    const event = new KeyboardEvent('keydown',
      { code: 'KeyR', key: 'r', ctrlKey: true, bubbles: true, cancelable: true });
    document.body.dispatchEvent(event);
    return !event.defaultPrevented;
  });
  assert.ok(kept, 'the page took Ctrl+R from the browser');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the page takes the first of the browser\'s languages that it has, else English', async () => {
  const page = await openGame();
  const cases = [
    // navigator.languages, the page's language
    [['de-DE'], 'de'],
    [['de-AT', 'en-US'], 'de'],
    [['DE'], 'de'],
    [['fr-FR', 'de-CH', 'en'], 'de'], // French has no catalogue
    [['en-GB', 'de'], 'en'], // English asked for first
    [['fr', 'it'], 'en'],
    [[], 'en'],
  ];
  for (const [languages, expected] of cases)
    assert.equal(await page.evaluate(languages => pageLanguage(languages), languages), expected,
                 JSON.stringify(languages));
  await page.context().close();
});

test('each paragraph of the live region has its line\'s language; the game\'s German words ' +
     'are marked only in a line of another language', async () => {
  const page = await openGame();
  const cases = [
    // kandrelSay's before, German, after and language; the paragraph's lang, its marked words
    [['Red in column 1, row 1.', '', '', 'en'], 'en', []],
    [['', 'Rot gewinnt!', ' Red wins.', 'en'], 'en', [['de', 'Rot gewinnt!']]],
    [['Rot in Spalte 1, Reihe 1.', '', '', 'de'], 'de', []],
    [['', 'Rot gewinnt!', ' Rot hat vier.', 'de'], 'de', []],
  ];
  for (const [line, lang, marked] of cases) {
    const heard = await page.evaluate(async line => {
      Module.kandrelSay(...line);
      await new Promise(resolve => setTimeout(resolve, 200)); // past the joining of lines
      const p = document.querySelector('#said > p:last-child');
      return { text: p.textContent, lang: p.lang,
               marked: [...p.querySelectorAll('[lang]')].map(s => [s.lang, s.textContent]) };
    }, line);
    assert.deepEqual(heard, { text: line.slice(0, 3).join(''), lang, marked },
                     JSON.stringify(line));
  }
  await page.context().close();
});

test('in German (de-DE) the page is German, and a whole game is heard in German, lang="de"',
  async () => {
    const page = await openGame({ locale: 'de-DE' });
    await inLanguage(page, 'de');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'screen', 'the focus');
    const paragraph = () => page.$eval('#said > p:last-child', p =>
      ({ lang: p.lang, marked: p.querySelectorAll('[lang]').length }));
    const game = newGame();
    for (const [i, column] of RED_WINS.entries()) {
      drop(game.board, column, 1);
      game.played.push(column);
      const [heard] = await pressAndHear(page, `Digit${column + 1}`, 1);
      if (i < RED_WINS.length - 1) {
        const reply = nativeReply(game.played);
        drop(game.board, reply, -1);
        game.played.push(reply);
      }
      await seeBoard(page, game.board, `after ${game.played}`);
      assert.deepEqual(await paragraph(), { lang: 'de', marked: 0 }, heard);
      assert.doesNotMatch(heard, /\b(Red|Blue|column|row|turn)\b/, 'English in a German line');
    }
    assert.match((await lines(page)).at(-1), /Rot gewinnt!/);
    const [reading] = await pressAndHear(page, 'KeyB', 1);
    assert.deepEqual(await paragraph(), { lang: 'de', marked: 0 }, reading);

    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Noch einmal spielen' }).waitFor();
    assert.equal(await page.locator('#message p').textContent(), 'Das Spiel ist beendet.');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => typeof shown !== 'undefined' && shown.copied > 2 &&
                                     document.getElementById('message').hidden);
    await inLanguage(page, 'de');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'screen',
                 'the focus after "Noch einmal spielen"');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
