// Plays Kandrel's page in Debian's headless Chromium, driven by playwright-core,
// and checks what the page shows by reading its canvas's pixels. Run by
// scripts/web.sh:
//   KANDREL_SITE=build-web KANDREL_ENGINE_REPLY=build/tests/web/engine_reply \
//     node --test tests/web/page.test.cjs
// Every computer reply read from the canvas is checked against the native
// engine's reply for the same position (engine_reply).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { chromium } = require('playwright-core');
const { readBoard, W, H, CELL } = require('./canvas.cjs');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { serveSite, startServer: startStatic } = require('./serve.cjs');

const site = process.env.KANDREL_SITE;
const engineReply = process.env.KANDREL_ENGINE_REPLY;
// A red four: red's columns, against the computer's own replies.
const RED_WINS = [3, 3, 3, 0, 1, 0, 2, 2];

let browser;
const servers = [];
let host;

// Starts web/serve.mjs on a free port and returns its address.
async function startServer(...flags) {
  const server = await serveSite(site, ...flags);
  servers.push(server.process);
  return server.address;
}

// A plain static server of `folder`, which sends no header about isolation,
// and its address.
async function staticServer(folder = site) {
  const server = await startStatic('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1',
                                               '--directory', folder, '0']);
  servers.push(server.process);
  return server.address;
}

before(async () => {
  host = await startServer();
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
});

after(async () => {
  await browser?.close();
  for (const server of servers)
    server.kill();
});

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// The engine's reply to the columns played so far, and its time in ms.
function nativeReply(columns) {
  const [column, ms] = execFileSync(engineReply, columns.map(String)).toString().trim().split(' ');
  return { column: Number(column), ms: Number(ms) };
}

// The colour of one pixel of the canvas, [r, g, b].
function pixel(page, x, y) {
  return page.evaluate(([x, y]) => {
    const d = document.getElementById('screen').getContext('2d').getImageData(x, y, 1, 1).data;
    return [d[0], d[1], d[2]];
  }, [x, y]);
}

// Waits until readBoard satisfies `done`; returns that board.
async function waitForBoard(page, done, what, ms = 10000) {
  const end = Date.now() + ms;
  let board;
  while (Date.now() < end) {
    board = await readBoard(page);
    if (done(board))
      return board;
    await sleep(10);
  }
  assert.fail(`${what}: the canvas shows ${JSON.stringify(board)}`);
}

// Waits until pixel (x, y) of the canvas is `rgb`: a spark drawn over it
// changes it for a moment.
async function waitForPixel(page, x, y, rgb, what, ms = 10000) {
  const end = Date.now() + ms;
  let seen;
  while (Date.now() < end) {
    seen = await pixel(page, x, y);
    if (seen.every((value, i) => value === rgb[i]))
      return;
    await sleep(10);
  }
  assert.fail(`${what}: pixel (${x}, ${y}) is ${JSON.stringify(seen)}, not ${JSON.stringify(rgb)}`);
}

const discs = board => board.flat().filter(c => c !== 0).length;
const empty = board => discs(board) === 0;

// A page with the game drawing its frames.
async function openGame(context, address = host) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(error));
  const printed = [];
  page.on('console', message => printed.push(`${message.type()}: ${message.text()}`));
  await page.goto(address);
  await page.waitForFunction(() => typeof shown !== 'undefined' && shown.copied > 2);
  page.errors = errors;
  page.printed = printed;
  return page;
}

// What the page and the program printed that tells of a fault. A page
// without threads has none to start: its computer thinks between frames by
// design, and nothing says otherwise.
const complaints = page => page.printed.filter(line => /^error|kandrel|thread/.test(line));

// Where game pixel (x, y) is on the page, in CSS pixels.
async function at(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return { x: box.x + (x + 0.5) * box.width / W, y: box.y + (y + 0.5) * box.height / H };
}

// A left click in the top row of `column`, held as a person holds it. A game
// in a frame is clicked with its page's mouse.
async function click(page, column, mouse = page.mouse) {
  const p = await at(page, column * CELL + CELL / 2, 10);
  await mouse.move(p.x, p.y);
  await mouse.down();
  await sleep(50);
  await mouse.up();
}

// The one cell in which `after` differs from `before`: [column, row, value].
function added(before, after) {
  const changes = [];
  for (let x = 0; x < 7; x++)
    for (let y = 0; y < 6; y++)
      if (before[x][y] !== after[x][y])
        changes.push([x, y, after[x][y]]);
  assert.equal(changes.length, 1, `one new disc, not ${JSON.stringify(changes)}`);
  return changes[0];
}

test('the page loads, fetching each file once, and draws the empty board', async () => {
  const context = await browser.newContext();

  // Each file once from the server (the page runs the program's script from
  // a copy it keeps: a blob: address).
  const fetched = {};
  context.on('request', request => {
    const url = new URL(request.url());
    if (url.protocol === 'blob:' || request.serviceWorker())
      return; // the service worker's own copies, for playing offline, are not the page's
    const name = url.pathname;
    fetched[name] = (fetched[name] || 0) + 1;
  });
  const page = await openGame(context);
  assert.deepEqual(Object.values(fetched).filter(n => n !== 1), [], JSON.stringify(fetched));
  assert.equal(fetched['/kandrel.js'], 1);
  assert.equal(fetched['/kandrel.wasm'], 1);
  assert.equal(await page.title(), 'Kandrel');
  assert.ok(empty(await readBoard(page)));
  // The grid: white lines two pixels wide between the cells, a black inside.
  assert.deepEqual(await pixel(page, 79, 200), [255, 255, 255]);
  assert.deepEqual(await pixel(page, 80, 200), [255, 255, 255]);
  assert.deepEqual(await pixel(page, 120, 300), [0, 0, 0]);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// Red plays RED_WINS by mouse clicks and wins; every reply must be the
// engine's, and the next click starts a new game. Returns the time from each
// click to the blue disc on the canvas.
async function redWins(page, mouse = page.mouse) {
  const played = [];
  let board = await readBoard(page);
  const times = [];
  for (const column of RED_WINS) {
    // The reply may come within the frame after red's disc: both are read
    // from the first picture that has red's.
    const red = before => {
      const board = before.map(cells => cells.slice());
      board[column][before[column].indexOf(0)] = 1;
      return board;
    };
    const expectRed = red(board);
    const clicked = Date.now();
    await click(page, column, mouse);
    board = await waitForBoard(page, b => discs(b) > played.length, `red in ${column}`);
    played.push(column);
    if (played.length === 2 * RED_WINS.length - 1) {
      assert.deepEqual(board, expectRed);
      break; // red's last disc makes four: no reply
    }
    board = await waitForBoard(page, b => discs(b) === played.length + 1, 'the reply');
    const browserMs = Date.now() - clicked;
    const [reply, row, side] = added(expectRed, board);
    const expected = nativeReply(played);
    assert.equal(side, -1);
    assert.equal(reply, expected.column, `the reply to ${played}`);
    assert.equal(row, expectRed[reply].indexOf(0));
    played.push(reply);
    times.push({ position: played.length - 1, browserMs, nativeMs: expected.ms });
  }
  // "Rot gewinnt!" in red at the centre, over the board washed out toward white.
  await waitForPixel(page, 120, 300, [200, 200, 200], 'the washed-out board');
  const text = await page.evaluate(() => {
    const d = document.getElementById('screen').getContext('2d')
      .getImageData(280, 240, 96, 8).data;
    let red = 0;
    for (let i = 0; i < d.length; i += 4)
      red += d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0;
    return red;
  });
  assert.ok(text > 50, `the red message's pixels: ${text}`);
  await click(page, 5, mouse);
  await waitForBoard(page, empty, 'a new game');
  assert.deepEqual(await pixel(page, 120, 300), [0, 0, 0]);
  return times;
}

// Space takes back the top disc of the column clicked last.
async function takesBack(page) {
  const before = discs(await readBoard(page));
  await click(page, 3);
  const answered = await waitForBoard(page, b => discs(b) === before + 2, 'red and the reply');
  await page.keyboard.down('Space');
  await sleep(50);
  await page.keyboard.up('Space');
  const taken = await waitForBoard(page, b => discs(b) === before + 1, 'the take-back');
  const expected = answered.map(column => column.slice());
  expected[3][expected[3].indexOf(0) === -1 ? 5 : expected[3].indexOf(0) - 1] = 0;
  assert.deepEqual(taken, expected);
}

// Esc ends the game, and the page's "Play again" loads it anew.
async function endsAndStartsAgain(page) {
  await page.keyboard.press('Escape');
  const button = page.getByRole('button', { name: 'Play again' });
  await button.waitFor();
  assert.match(await page.locator('#message').textContent(), /The game has ended/);
  // The ended page still shows frames of an empty board: only a new load
  // tells that the click started a new game.
  await Promise.all([page.waitForEvent('load', { timeout: 5000 }), button.click()]);
  await page.waitForFunction(() => typeof shown !== 'undefined' && shown.copied > 2);
  assert.ok(empty(await readBoard(page)));
}

test('red wins by mouse clicks; every reply is the engine\'s; the next click starts anew',
  async () => {
    const context = await browser.newContext();
    const page = await openGame(context);
    const times = await redWins(page);
    console.log('# replies, click to blue disc on the canvas:', JSON.stringify(times));
    assert.deepEqual(page.errors, []);
    assert.deepEqual(complaints(page), [], 'the console');
    await context.close();
  });

test('Space takes back the top disc of the column clicked last', async () => {
  const context = await browser.newContext();
  const page = await openGame(context);
  await takesBack(page);
  await context.close();
});

test('the keys play as on the desktop: 1 to 7, the keypad, the arrows and Enter', async () => {
  const context = await browser.newContext();
  const page = await openGame(context);
  const played = [];
  // Drops red with `keys` where `column` is meant, then checks red there and
  // the engine's reply beside it.
  // The arrows leave the cursor disc on a top cell, where readBoard would take
  // it for a disc: these few moves never reach the top row, so it is left out.
  const low = board => board.map(cells => cells.slice(0, 5));
  // The column whose top cell the cursor disc stands on; unknown (-1) until
  // the first arrow puts it there.
  let cursor = -1;
  // The game takes one step of the arrows a frame, and two arrows that reach
  // it between two frames make one step: each arrow waits until a frame drawn
  // after it shows the cursor disc on the column it steps to (at an edge, the
  // same column).
  const arrow = async key => {
    const frame = await page.evaluate(() => shown.copied);
    await page.keyboard.press(key);
    const step = key === 'ArrowLeft' ? -1 : 1;
    const to = cursor < 0 ? -1 : Math.min(6, Math.max(0, cursor + step));
    const board = await waitForBoard(page, b => {
      const on = b.findIndex(cells => cells[5] === 1);
      return on >= 0 && (to < 0 || on === to);
    }, `${key} to column ${to}`);
    await page.waitForFunction(frame => shown.copied >= frame + 2, frame);
    cursor = board.findIndex(cells => cells[5] === 1);
  };
  const play = async (keys, column) => {
    // A key's sparks cover the disc it dropped for a moment: wait until all are seen.
    const before = low(await waitForBoard(page, b => discs(low(b)) === played.length,
      'the discs so far'));
    for (const key of keys) {
      if (key === 'ArrowLeft' || key === 'ArrowRight')
        await arrow(key);
      else
        await page.keyboard.press(key);
    }
    const after = low(await waitForBoard(page, b => discs(low(b)) === played.length + 2,
      `keys ${keys}`));
    const expectRed = before.map(cells => cells.slice());
    expectRed[column][before[column].indexOf(0)] = 1;
    played.push(column);
    const [reply, , side] = added(expectRed, after);
    assert.equal(side, -1);
    assert.equal(reply, nativeReply(played).column, `the reply to ${played}`);
    played.push(reply);
  };
  await play(['Digit5'], 4);
  await play(['Numpad1'], 0);
  // Seven steps left reach the left edge from any column, and stop there.
  await play([...Array(7).fill('ArrowLeft'), 'ArrowRight', 'ArrowRight', 'Enter'], 2);
  await play(['ArrowRight', 'ArrowDown'], 3);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('every number key plays its column: 6 and 7, and the keypad\'s 2 to 7', async () => {
  const context = await browser.newContext();
  const page = await openGame(context);
  // The cursor disc starts at the board's centre, over a cell that this game
  // fills: the pointer takes it to the top edge, which no reading reaches.
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + 1);
  // In an order that leaves the game open, against the engine's replies.
  const keys = [['Digit6', 5], ['Numpad2', 1], ['Digit7', 6], ['Numpad3', 2], ['Numpad4', 3],
                ['Numpad6', 5], ['Numpad5', 4], ['Numpad7', 6]];
  const played = [];
  let board = await readBoard(page);
  for (const [key, column] of keys) {
    await page.keyboard.press(key);
    const after = await waitForBoard(page, b => discs(b) === played.length + 2, key);
    const expectRed = board.map(cells => cells.slice());
    expectRed[column][board[column].indexOf(0)] = 1;
    played.push(column);
    const [reply, , side] = added(expectRed, after);
    assert.equal(side, -1, key);
    assert.equal(reply, nativeReply(played).column, `the reply to ${played}`);
    played.push(reply);
    board = after;
  }
  assert.deepEqual(page.errors, []);
  await context.close();
});

// Presses and releases `code` as a fresh press (no repeat), by Chromium's own
// input, whatever keys playwright holds down.
async function freshPress(page, code, key) {
  const cdp = await page.context().newCDPSession(page);
  const keyCode = key.charCodeAt(0);
  const event = { code, key, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: key, ...event });
  await sleep(50);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
  await cdp.detach();
}

test('a key held as the page loses the focus is let go: pressed again, it plays', async () => {
  const context = await browser.newContext();
  const page = await openGame(context);
  await page.keyboard.down('Digit4');
  await waitForBoard(page, b => discs(b) === 2, 'red in column 4 and the reply');
  // The focus goes into a frame, a window of its own: the page's window
  // blurs, and 4 is let go in the frame.
  await page.evaluate(() => {
    const elsewhere = document.createElement('iframe');
    elsewhere.id = 'elsewhere';
    document.body.append(elsewhere);
    elsewhere.contentWindow.focus();
  });
  await page.keyboard.up('Digit4');
  await page.evaluate(() => document.getElementById('elsewhere').remove());
  await freshPress(page, 'Digit4', '4');
  const board = await waitForBoard(page, b => discs(b) === 4, '4 pressed again');
  assert.equal(board[3].filter(cell => cell === 1).length, 2, 'two red discs in column 4');
  await context.close();
});

test('a held key reaches the game once: the page keeps the browser\'s repeats', async () => {
  const context = await browser.newContext();
  const page = await openGame(context);
  await page.evaluate(() => {
    window.repeats = 0;
    addEventListener('keydown', event => { window.repeats += event.repeat; }, true);
  });
  // The count of events the page has written into the program's input ring.
  const written = () => page.evaluate(() => Atomics.load(input.ring, 0));
  const before = await written();
  for (let i = 0; i <= 10; i++)
    await page.keyboard.down('Digit4'); // all but the first are repeats
  await page.keyboard.up('Digit4');
  assert.equal(await page.evaluate(() => window.repeats), 10, 'the browser\'s repeats');
  assert.equal(await written() - before, 2, 'a press and a release');
  const board = await waitForBoard(page, b => discs(b) === 2, 'red in column 3 and the reply');
  assert.equal(board[3][0], 1);
  await context.close();
});

test('a touch tap drops a disc', async () => {
  const context = await browser.newContext({ hasTouch: true });
  const page = await openGame(context);
  const p = await at(page, 5 * CELL + CELL / 2, 10);
  await page.touchscreen.tap(p.x, p.y);
  const board = await waitForBoard(page, b => discs(b) === 2, 'the tapped disc and the reply');
  assert.equal(board[5][0], 1);
  assert.equal(board.flat().filter(c => c === -1).length, 1);
  assert.equal(nativeReply([5]).column, board.findIndex(column => column.includes(-1)));
  await context.close();
});

test('Esc ends the game and the page offers to start again', async () => {
  const context = await browser.newContext();
  const page = await openGame(context);
  await endsAndStartsAgain(page);
  assert.deepEqual(page.errors, []);
  await context.close();
});

// The program's files that `context` fetches, by name, counted.
function countFetches(context) {
  const fetched = {};
  context.on('request', request => {
    const url = new URL(request.url());
    if (url.protocol === 'blob:' || request.serviceWorker())
      return; // the service worker's own copies, for playing offline, are not the page's
    const name = url.pathname.slice(1);
    if (/^kandrel.*\.(js|wasm)$/.test(name))
      fetched[name] = (fetched[name] || 0) + 1;
  });
  return fetched;
}

test('the live region keeps the newest lines: more than 30 said, the latest is there',
  async () => {
    const context = await browser.newContext();
    const page = await openGame(context);
    // What the region says, and how many times it has changed.
    await page.evaluate(() => {
      window.region = document.querySelector('[aria-live]');
      window.updates = 0;
      new MutationObserver(records => { window.updates += records.length; })
        .observe(window.region, { childList: true, subtree: true, characterData: true });
    });
    const said = () => page.evaluate(() => window.region.textContent);
    const hear = async (key, words) => {
      await page.keyboard.press(key);
      await page.waitForFunction(words => window.region.textContent.includes(words), words,
                                 { timeout: 10000 })
        .catch(async () => assert.fail(`after ${key} the region lacks "${words}"; it ends ` +
                                       `"...${(await said()).slice(-120)}"`));
    };
    const first = 'Red in column 4, row 1.';
    await hear('Digit4', first);
    // B reads the board out, a line each time: 40 lines more.
    for (let i = 0; i < 40; i++) {
      const before = await page.evaluate(() => window.updates);
      await page.keyboard.press('KeyB');
      await page.waitForFunction(before => window.updates > before, before, { timeout: 10000 });
    }
    // The newest line.
    await hear('Digit1', 'Red in column 1, row 1.');
    assert.ok(!(await said()).includes(first), 'the oldest line is still in the region');
    await context.close();
  });

test('every id that an ARIA attribute names is on the page', async () => {
  const context = await browser.newContext();
  const page = await openGame(context);
  const references = await page.evaluate(() => {
    const names = ['aria-activedescendant', 'aria-controls', 'aria-describedby', 'aria-details',
                   'aria-errormessage', 'aria-flowto', 'aria-labelledby', 'aria-owns', 'for'];
    const found = [];
    for (const element of document.querySelectorAll('*'))
      for (const name of names)
        for (const id of (element.getAttribute(name) || '').split(/\s+/).filter(Boolean))
          found.push({ on: element.id || element.localName, name, id,
                       there: document.getElementById(id) !== null });
    return found;
  });
  assert.ok(references.length > 0, 'the board names its description');
  assert.deepEqual(references.filter(r => !r.there), [], 'ids that are not on the page');
  await context.close();
});

test('the canvas follows the window as it is resized', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await openGame(context);
  const size = () => page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return { width: box.width, height: box.height };
  });
  const cases = [
    // the window; whether the canvas's size is right there
    [{ width: 1280, height: 1100 }, got => Math.abs(got.width - 1120) < 0.01,
     'two pixels for each'],
    [{ width: 400, height: 400 }, got => got.width <= 400 && got.height <= 400 &&
                                         got.width >= 300, 'within the window'],
    [{ width: 1280, height: 720 }, got => Math.abs(got.width - 560) < 0.01, 'one pixel for each'],
  ];
  for (const [viewport, right, what] of cases) {
    await page.setViewportSize(viewport);
    const end = Date.now() + 5000;
    let got;
    while (!right(got = await size()) && Date.now() < end)
      await sleep(20);
    assert.ok(right(got), `${viewport.width}x${viewport.height}: ${JSON.stringify(got)}, ` +
                          `not ${what}`);
  }
  await context.close();
});

test('with no service worker, on a plain host, the same game plays', async () => {
  const context = await browser.newContext({ serviceWorkers: 'block' });
  const fetched = countFetches(context);
  const page = await openGame(context, await staticServer());
  assert.deepEqual(fetched, { 'kandrel.js': 1, 'kandrel.wasm': 1 });
  await redWins(page);
  await takesBack(page);
  // The computer thinks between frames here, as it should: no message says otherwise.
  assert.equal(await page.locator('#message').isHidden(), true);
  assert.deepEqual(complaints(page), [], 'the console');
  await endsAndStartsAgain(page);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a host that sends the isolation headers gets a page that plays', async () => {
  const context = await browser.newContext();
  const page = await openGame(context, await startServer('--isolated'));
  assert.equal(await page.evaluate(() => self.crossOriginIsolated), true);
  await takesBack(page);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('a failure while the program starts ends in words, not a black box', async () => {
  // Copies of the page whose program fails as its script runs: it throws, as
  // an engine that lacks something the script uses would make it, or a
  // promise of its start is rejected with nobody to hear of it.
  // In the browser's language: the page's words, the reason as it came.
  const words = {
    'en-US': ['Kandrel cannot start: ', 'Try again'],
    'de-DE': ['Kandrel kann nicht starten: ', 'Noch einmal versuchen'],
  };
  const cases = [
    ['throw new ReferenceError("Can\'t find variable: Something");',
     'Can\'t find variable: Something', 'en-US'],
    ['Promise.reject(new Error("the module did not compile"));', 'the module did not compile',
     'en-US'],
    ['Promise.reject(new Error("the module did not compile"));', 'the module did not compile',
     'de-DE'],
  ];
  for (const [script, reason, locale] of cases) {
    const [cannot, tryAgain] = words[locale];
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kandrel-broken-'));
    for (const name of ['index.html', 'page.js', 'announce.js', 'kandrel.wasm', 'catalogue-de.js'])
      fs.copyFileSync(path.join(site, name), path.join(folder, name));
    fs.writeFileSync(path.join(folder, 'kandrel.js'), script + '\n');
    try {
      const context = await browser.newContext({ serviceWorkers: 'block', locale });
      const page = await context.newPage();
      await page.goto(await staticServer(folder));
      const message = page.locator('#message');
      await message.waitFor({ timeout: 10000 })
        .catch(() => assert.fail(`${script} ends in no words: the message stays hidden`));
      assert.equal(await message.locator('p').textContent(), cannot + reason, locale);
      // Mended on the host, the game starts with "Try again". The mended file
      // is dated later by whole seconds: the static server compares them, and
      // would answer the browser's check of its broken copy with "not modified".
      const mended = path.join(folder, 'kandrel.js');
      fs.copyFileSync(path.join(site, 'kandrel.js'), mended);
      const later = fs.statSync(mended).mtimeMs / 1000 + 2;
      fs.utimesSync(mended, later, later);
      await Promise.all([page.waitForEvent('load', { timeout: 5000 }),
                         page.getByRole('button', { name: tryAgain }).click()])
        .catch(() => assert.fail(`${script}: "Try again" loads no page`));
      await page.waitForFunction(() => typeof shown !== 'undefined' && shown.copied > 2);
      assert.equal(await message.isHidden(), true, `${script}: the message after "Try again"`);
      await context.close();
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  }
});

test('a German page whose catalogue does not load plays in English, the program too',
  async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kandrel-no-catalogue-'));
    for (const name of ['index.html', 'page.js', 'announce.js', 'kandrel.js', 'kandrel.wasm'])
      fs.copyFileSync(path.join(site, name), path.join(folder, name));
    try {
      const context = await browser.newContext({ serviceWorkers: 'block', locale: 'de-DE' });
      const page = await openGame(context, await staticServer(folder));
      assert.deepEqual(await page.evaluate(() => ({
        lang: document.documentElement.lang, help: document.querySelector('summary').textContent,
        program: ENV.LANGUAGE, focused: document.activeElement.id,
      })), { lang: 'en', help: 'How to play', program: 'en', focused: 'screen' });
      const said = /^warning: the page stays in English: catalogue-de\.js did not load/;
      assert.ok(page.printed.some(line => said.test(line)), JSON.stringify(page.printed));
      await context.close();
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

// A page on another origin (127.0.0.1, not localhost) that shows the game in a frame.
async function embeddingPage(game) {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(
      `<!DOCTYPE html><title>A blog</title><p>Play a game:</p>
       <iframe src="${game}" width="700" height="560" title="Kandrel"></iframe>`);
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  servers.push({ kill: () => server.close() });
  return `http://127.0.0.1:${server.address().port}/`;
}

test('in a frame of a page on another origin the game plays, without a reload', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(error));
  await page.goto(await embeddingPage(host));
  const frame = page.frames().find(f => f !== page.mainFrame());
  let loads = 0;
  page.on('framenavigated', f => loads += f === frame);
  await frame.waitForFunction(() => typeof shown !== 'undefined' && shown.copied > 2);
  for (const [column, played] of [[3, [3]], [2, null]]) {
    const before = discs(await readBoard(frame));
    await click(frame, column, page.mouse);
    const board = await waitForBoard(frame, b => discs(b) === before + 2, `red in ${column}`);
    if (played) // the first reply: the engine's
      assert.equal(board.findIndex(cells => cells.includes(-1)), nativeReply(played).column);
  }
  assert.equal(loads, 0);
  assert.deepEqual(errors, []);
  await context.close();
});

// The program's flips (frames drawn) and the page's copies of them (frames
// shown), from the display's words (web/allegro/aintweb.h), and the time.
const frameCounts = page => page.evaluate(() =>
  ({ drawn: shown.display[0], shown: shown.display[3], ms: performance.now() }));

test('at rest 55 frames a second and more; every frame drawn is shown', async () => {
  const context = await browser.newContext();
  const page = await openGame(context);
  const rest = await frameCounts(page);
  await sleep(2000);
  const rested = await frameCounts(page);
  const fps = (rested.shown - rest.shown) * 1000 / (rested.ms - rest.ms);
  console.log(`# at rest ${fps.toFixed(1)} frames a second`);
  assert.ok(fps >= 55, `${fps.toFixed(1)} frames a second at rest`);
  for (const column of [3, 2, 4]) {
    await click(page, column);
    await sleep(300);
  }
  const played = await frameCounts(page);
  // The program may have drawn the next frame already, which the page shows
  // at the next refresh: one apart at most.
  const drawn = played.drawn - rest.drawn, shownNow = played.shown - rest.shown;
  assert.ok(Math.abs(drawn - shownNow) <= 1, `${drawn} frames drawn, ${shownNow} shown`);
  await context.close();
});

test('the frame rate stays near the display\'s while the computer thinks', async () => {
  const context = await browser.newContext();
  const page = await openGame(context);
  // The display's refreshes, counted by the page's own animation frames.
  await page.evaluate(() => {
    window.refreshes = 0;
    const count = () => { window.refreshes++; requestAnimationFrame(count); };
    requestAnimationFrame(count);
  });
  const start = await page.evaluate(() => [window.refreshes, shown.copied]);
  const begun = Date.now();
  for (const column of [3, 2, 4]) {
    await click(page, column);
    await sleep(300);
  }
  const end = await page.evaluate(() => [window.refreshes, shown.copied]);
  const seconds = (Date.now() - begun) / 1000;
  const refreshes = end[0] - start[0], frames = end[1] - start[1];
  console.log(`# ${frames} frames in ${refreshes} refreshes, ${(frames / seconds).toFixed(1)} fps`);
  assert.ok(frames >= 0.8 * refreshes, `${frames} frames shown in ${refreshes} refreshes`);
  await context.close();
});

test('the canvas is a whole number of device pixels per game pixel, or fits smoothly',
  async () => {
    const cases = [
      // viewport, device pixel ratio, expected CSS width, smooth
      [{ width: 1280, height: 720 }, 1, 560, false],
      [{ width: 1280, height: 1000 }, 1, 1120, false],
      [{ width: 390, height: 844 }, 3, 1120 / 3, false], // a phone held upright
      [{ width: 1280, height: 720 }, 2, 840, false], // 3 device pixels each
      [{ width: 280, height: 400 }, 1, 280, true],
    ];
    for (const [viewport, deviceScaleFactor, width, smooth] of cases) {
      const context = await browser.newContext({ viewport, deviceScaleFactor });
      const page = await openGame(context);
      const got = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        return [canvas.getBoundingClientRect().width, canvas.classList.contains('smooth'),
                document.documentElement.scrollHeight <= innerHeight,
                document.documentElement.scrollWidth <= innerWidth];
      });
      const what = `${viewport.width}x${viewport.height} at ${deviceScaleFactor}`;
      assert.ok(Math.abs(got[0] - width) < 0.01, `${what}: width ${got[0]}`);
      assert.equal(got[1], smooth, what);
      assert.deepEqual(got.slice(2), [true, true], `${what}: no scrolling`);
      await context.close();
    }
  });
