// What a player who cannot see the board hears of Kandrel's page, and what
// the page's outside judge (axe-core) says of it, in Debian's headless
// Chromium driven by playwright-core. Run by scripts/web.sh:
//   KANDREL_SITE=build-web KANDREL_ENGINE_REPLY=build/tests/web/engine_reply \
//     node --test tests/web/speech.test.cjs
// Every state the program tells the page (Module.kandrelGame) is recorded and
// checked against the board that the canvas shows; every computer reply
// against the native engine's (engine_reply).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');
const { readBoard, W, H } = require('./canvas.cjs');
const { serveSite } = require('./serve.cjs');

const site = process.env.KANDREL_SITE;
const engineReply = process.env.KANDREL_ENGINE_REPLY;
const axeSource = require.resolve('axe-core/axe.min.js');
// A red four: red's columns, against the computer's own replies.
const RED_WINS = [3, 3, 3, 0, 1, 0, 2, 2];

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

// A page with the game drawing its frames, and every state the program tells
// it kept in window.told, decoded as the page decodes it.
async function openGame(options = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(error));
  await page.goto(address);
  await page.evaluate(() => {
    window.told = [];
    const hear = Module.kandrelGame;
    Module.kandrelGame = (columns, player, thinking, result, message) => {
      const field = columns.map(c => [0, 1, 2, 3, 4, 5].map(y => [0, 1, -1][(c >> (2 * y)) & 3]));
      window.told.push({ field, player, thinking, result, message });
      hear(columns, player, thinking, result, message);
    };
  });
  await page.waitForFunction(() => typeof shown !== 'undefined' && shown.copied > 2);
  // The cursor disc starts at the board's centre, over discs that canvasBoard
  // reads: the pointer takes it to the top edge, which no reading reaches.
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + 1);
  page.errors = errors;
  return page;
}

// The live region's lines, oldest first.
const lines = page => page.$$eval('#said > p', ps => ps.map(p => p.textContent));

// Presses `key` and waits for `count` new lines in the live region; returns them.
async function pressAndHear(page, key, count) {
  const before = (await lines(page)).length;
  await page.keyboard.press(key);
  await page.waitForFunction(([n]) => document.querySelectorAll('#said > p').length >= n,
    [before + count], { timeout: 10000 });
  await sleep(100); // no further line may follow
  const heard = (await lines(page)).slice(before);
  assert.equal(heard.length, count, `after ${key}: ${JSON.stringify(heard)}`);
  return heard;
}

// Waits until the canvas shows `board`, then checks that the program's latest
// state is that same board.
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
  const latest = await page.evaluate(() => window.told.at(-1));
  assert.deepEqual(latest.field, board, `${what}: the state told to the page`);
  return latest;
}

const emptyBoard = () => Array.from({ length: 7 }, () => Array(6).fill(0));
const drop = (board, column, side) => {
  const row = board[column].indexOf(0);
  board[column][row] = side;
  return row;
};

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
    let board = emptyBoard();
    let played = [];
    // Red's disc and blue's reply: both heard, and where the canvas has them.
    // Red's last disc makes four: the result is heard instead of a reply.
    const move = async column => {
      const row = drop(board, column, 1);
      played.push(column);
      const heard = await pressAndHear(page, `Digit${column + 1}`, 2);
      assert.equal(heard[0], `Red in column ${column + 1}, row ${row + 1}.`);
      if (played.length === 2 * RED_WINS.length - 1)
        return heard[1];
      const reply = nativeReply(played);
      const replyRow = drop(board, reply, -1);
      played.push(reply);
      assert.equal(heard[1], `Blue in column ${reply + 1}, row ${replyRow + 1}. Your turn.`);
      await seeBoard(page, board, `after ${played}`);
    };
    for (const column of RED_WINS)
      await move(column);
    const won = await seeBoard(page, board, 'the result');
    assert.equal(won.result, 1);
    // The game's own words, as the program reports them, marked as German.
    const german = await page.$eval('#said > p:last-child [lang="de"]', s => s.textContent);
    assert.equal(german, won.message);
    assert.equal((await lines(page)).at(-1),
      `${won.message} Red wins. Any column starts a new game.`);
    assert.deepEqual(await pressAndHear(page, 'Space', 1),
      ['The game is over. Any column starts a new game.']);

    assert.deepEqual(await pressAndHear(page, 'Digit1', 1), ['New game. Your turn.']);
    board = emptyBoard();
    played = [];
    await seeBoard(page, board, 'the new game');
    await move(3);
    // Space takes back the top disc of the column clicked last: red's here,
    // as the engine does not answer in the same column.
    assert.notEqual(played[1], 3);
    assert.deepEqual(await pressAndHear(page, 'Space', 1), ['Red taken back from column 4.']);
    board[3][0] = 0;
    await seeBoard(page, board, 'after the take-back');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });

test('a full column says why its key does nothing; B reads the board out', async () => {
  const page = await openGame();
  assert.equal(await page.getByRole('application', { name: /^Kandrel board/ }).count(), 1);
  assert.ok(!(await page.evaluate(() => Module.kandrelKeys.includes('KeyB'))),
    'the game does not use B');
  // Red's four discs and the engine's replies fill column 4 without a four.
  for (let i = 0; i < 4; i++)
    await pressAndHear(page, 'Digit4', 2);
  const game = await page.evaluate(() => window.told.at(-1));
  assert.ok(game.field[3].every(c => c !== 0) && game.result === 0, JSON.stringify(game));
  assert.deepEqual(await pressAndHear(page, 'Digit4', 1), ['Column 4 is full.']);
  // The reading, of the board that the canvas shows: each column bottom up.
  const board = game.field;
  await seeBoard(page, board, 'the full column');
  const expected = board.map((column, x) => {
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
    await pressAndHear(page, 'Digit4', 2);
    await page.keyboard.press('KeyB');
    assert.deepEqual(await violations(page), [], `${what}: during a game`);
    const played = [3, nativeReply([3])];
    for (const column of RED_WINS.slice(1)) {
      // Only the first moves of the line are the same when the reply to 3 differs.
      if (await page.evaluate(() => window.told.at(-1).result !== 0))
        break;
      await page.keyboard.press(`Digit${column + 1}`);
      await sleep(200);
    }
    await page.waitForFunction(() => window.told.at(-1).result !== 0, null, { timeout: 10000 });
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
