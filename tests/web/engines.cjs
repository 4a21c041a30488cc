// The page's tests that Firefox (firefox.test.cjs) and WebKitGTK
// (webkit.test.cjs) share: each drives its browser its own way and hands
// these steps a page of the same small shape:
//   evaluate(fn, arg)  runs fn(arg) in the page, resolves to its result
//   click(x, y)        a left click at (x, y) in CSS pixels, held as a person holds it
//   press(key)         presses and releases '1' to '7', 'Space' or 'Escape'
//   reload()           reloads the page
//   errors()           (optional) the errors the browser saw the page throw
// Every step is bounded in time and names itself when it fails. The page's own
// errors are kept in the page (a listener put in once it runs), since a
// WebDriver session shows no console; an error before that ends in the page's
// own message box, which a step that waits for the game reports.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { startServer } = require('./serve.cjs');
const { readBoard, W, H, CELL } = require('./canvas.cjs');

// A red four: red's columns, against the computer's own replies.
const RED_WINS = [3, 3, 3, 0, 1, 0, 2, 2];

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// Resolves as `promise` does, or fails after `ms` with the step's name; a
// failure inside is named after the step too.
async function within(ms, step, promise) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer in ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, late]);
  } catch (error) {
    error.message = `${step}: ${error.message}`;
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

// A plain static host that sends no header of its own (Python's http.server).
function staticServer(folder) {
  return startServer('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1',
                                 '--directory', folder, '0']);
}

// The engine's reply to the columns played so far (engine_reply, native).
function nativeReply(columns) {
  const engine = process.env.KANDREL_ENGINE_REPLY;
  return Number(execFileSync(engine, columns.map(String)).toString().split(' ')[0]);
}

// Polls `look` until `done` holds for what it returns; fails naming `step`
// with the last thing seen. A look that throws (the page is between two
// loads) counts as not yet.
async function waitFor(look, done, step, ms = 10000) {
  const end = Date.now() + ms;
  let seen;
  while (Date.now() < end) {
    try {
      seen = await look();
      if (done(seen))
        return seen;
    } catch (error) {
      seen = String(error.message);
    }
    await sleep(20);
  }
  assert.fail(`${step}: after ${ms} ms, ${JSON.stringify(seen)}`);
}

// What the page shows besides the canvas, and the errors it kept.
const state = page => page.evaluate(() => ({
  running: typeof shown !== 'undefined' && shown.copied > 2,
  message: document.getElementById('message').hidden ? null
    : document.getElementById('message').textContent,
  errors: window.kandrelErrors || [],
  fresh: typeof kandrelSeen === 'undefined',
  since: Math.round(performance.now()),
}));

// Waits until a page that `fresh` says is a new load draws the game's frames
// (the page may reload itself first), then keeps its errors from then on.
// Resolves to the time in ms from that load's start until the game was seen
// running. A message in place of the game fails at once, with its words.
async function gameRuns(page, step) {
  page.running = false;
  const seen = await waitFor(() => within(10000, step, state(page)),
    s => s.fresh && (s.message !== null || s.running), step, 60000);
  assert.equal(seen.message, null, `${step}: the page says ${seen.message}`);
  page.running = true;
  await within(10000, `${step}: listening for errors`, page.evaluate(() => {
    window.kandrelSeen = true;
    window.kandrelErrors = [];
    addEventListener('error', event => kandrelErrors.push(String(event.message)));
    addEventListener('unhandledrejection', event => kandrelErrors.push(String(event.reason)));
  }));
  return seen.since;
}

// The steps of play fail at once when the game did not start before them,
// instead of waiting for each disc in vain.
function needsGame(page) {
  assert.ok(page?.running, 'the game did not start (see the failure before)');
}

// Fails when the page has thrown anything since gameRuns listened.
async function noErrors(page, step) {
  const kept = await within(10000, `${step}: the errors kept`,
    page.evaluate(() => window.kandrelErrors || []));
  assert.deepEqual([...kept, ...(page.errors?.() || [])], [], `${step}: errors`);
}

// Clicks the top cell of `column`; the cursor disc then stands there, where
// readBoard reads nothing.
async function clickColumn(page, column) {
  const box = await within(10000, 'the canvas\'s place', page.evaluate(() =>
    document.getElementById('screen').getBoundingClientRect().toJSON()));
  const x = box.x + (column * CELL + CELL / 2 + 0.5) * box.width / W;
  const y = box.y + 10.5 * box.height / H;
  await within(10000, `a click on column ${column + 1}`,
    page.click(Math.round(x), Math.round(y)));
}

// Clicks the message box's button with `name` (headless Firefox does not
// press a focused button on Enter).
async function clickButton(page, name) {
  const box = await waitFor(() => within(10000, `the button ${name}`, page.evaluate(name => {
    const button = [...document.querySelectorAll('#message button')]
      .find(b => b.textContent === name);
    return button && button.getBoundingClientRect().toJSON();
  }, name)), Boolean, `the button "${name}"`);
  await within(10000, `a click on "${name}"`,
    page.click(Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)));
}

// The live region's lines, oldest first.
const said = page => within(10000, 'the live region',
  page.evaluate(() => [...document.querySelectorAll('#said > p')].map(p => p.textContent.trimEnd())));

// The live region's last line: its language, and the words in it marked as
// of another language, with theirs.
const lastLine = page => within(10000, 'the live region\'s last line', page.evaluate(() => {
  const p = document.querySelector('#said > p:last-child');
  return { lang: p.lang,
           marked: [...p.querySelectorAll('[lang]')].map(s => [s.lang, s.textContent]) };
}));

// What the page says in each of its languages (po/de.po has the German).
const PAGE_TEXTS = {
  en: { ended: 'The game has ended.', again: 'Play again', help: 'How to play',
        board: 'Kandrel, 7 columns by 6 rows', role: 'board', keys: 'Space' },
  de: { ended: 'Das Spiel ist beendet.', again: 'Noch einmal spielen', help: 'So wird gespielt',
        board: 'Kandrel, 7 Spalten mal 6 Reihen', role: 'Spielbrett', keys: 'Leertaste' },
};

// The page is in `language` throughout: its own texts and the language it
// tells the program, and no other page's catalogue was fetched.
async function inLanguage(page, language) {
  const seen = await within(10000, 'the page\'s texts', page.evaluate(() => {
    const board = document.getElementById('screen');
    return {
      asked: navigator.languages, lang: document.documentElement.lang, title: document.title,
      help: document.querySelector('#how summary').textContent,
      board: board.getAttribute('aria-label'), role: board.getAttribute('aria-roledescription'),
      keys: [...document.querySelectorAll('#how kbd')].map(k => k.textContent),
      program: ENV.LANGUAGE,
      catalogues: performance.getEntriesByType('resource').map(e => e.name)
        .map(name => name.split('/').pop()).filter(name => name.startsWith('catalogue-')),
    };
  }));
  console.log(`# navigator.languages ${JSON.stringify(seen.asked)}: the page in ${seen.lang}`);
  const texts = PAGE_TEXTS[language];
  assert.deepEqual({ lang: seen.lang, program: seen.program, help: seen.help, board: seen.board,
                     role: seen.role, title: seen.title, catalogues: seen.catalogues },
                   { lang: language, program: language, help: texts.help, board: texts.board,
                     role: texts.role, title: 'Kandrel',
                     catalogues: language === 'en' ? [] : [`catalogue-${language}.js`] });
  assert.ok(seen.keys.includes(texts.keys), JSON.stringify(seen.keys));
}

const discs = board => board.flat().filter(c => c !== 0).length;
const board = page => within(10000, 'the canvas\'s pixels', readBoard(page));
const copy = board => board.map(cells => cells.slice());

// Plays RED_WINS by clicks from an empty board: every blue disc must be the
// engine's reply, where the canvas shows it, and each disc is said in the
// live region in the game's words, the result too, each line in the page's
// `language`. In English the words are the game's own, in full; in another
// language each line comes as one, and not in English, and the result's
// German words are not marked in a German line.
async function playsRedWins(page, language = 'en') {
  needsGame(page);
  let shown = await waitFor(() => board(page), b => discs(b) === 0, 'an empty board');
  const played = [];
  for (const column of RED_WINS) {
    const before = (await said(page)).length;
    const expected = copy(shown);
    const row = expected[column].indexOf(0);
    expected[column][row] = 1;
    played.push(column);
    const last = played.length === 2 * RED_WINS.length - 1;
    const words = [`Red in column ${column + 1}, row ${row + 1}.`];
    if (last) {
      words.push('Rot gewinnt! Red wins: four in row 2, columns 1 to 4. ' +
        'Any column starts a new game.');
    } else {
      const reply = nativeReply(played);
      const replyRow = expected[reply].indexOf(0);
      expected[reply][replyRow] = -1;
      played.push(reply);
      words.push(`Blue in column ${reply + 1}, row ${replyRow + 1}. Your turn.`);
    }
    await clickColumn(page, column);
    const step = `after ${played}`;
    shown = await waitFor(() => board(page), b => discs(b) === played.length, step);
    assert.deepEqual(shown, expected, `${step}: the canvas (red's disc, then the engine's reply)`);
    // The disc and the reply (or the result) come as one line.
    const heard = await waitFor(() => said(page), lines => lines.length > before,
      `${step}: the live region`);
    if (language === 'en')
      assert.deepEqual(heard.slice(before), [words.join(' ')], `${step}: the live region`);
    else
      assert.ok(heard.length === before + 1 && heard.at(-1) !== words.join(' '),
                `${step}: the live region, in ${language}: ${JSON.stringify(heard.slice(before))}`);
    assert.equal((await lastLine(page)).lang, language, `${step}: the line's language`);
  }
  // The result's German words: marked as German for a screen reader's voice
  // inside an English line, a German line's own words in a German one.
  const result = await lastLine(page);
  assert.deepEqual(result.marked, language === 'de' ? [] : [['de', 'Rot gewinnt!']]);
  assert.ok((await said(page)).at(-1).includes('Rot gewinnt!'), 'the result');
  await noErrors(page, 'a line of play');
}

// A click on a finished game starts a new one; red clicks column 4, the
// engine answers elsewhere, and Space takes red's disc back.
async function takesBack(page) {
  needsGame(page);
  await clickColumn(page, 0);
  await waitFor(() => board(page), b => discs(b) === 0, 'a new game after the click');
  await clickColumn(page, 3);
  const reply = nativeReply([3]);
  assert.notEqual(reply, 3, 'the engine answers the first disc beside it');
  const answered = await waitFor(() => board(page), b => discs(b) === 2, 'red and the reply');
  assert.equal(answered[3][0], 1);
  assert.equal(answered[reply][0], -1);
  // Space once the disc and its reply are heard: a key within a tenth of a
  // second would be heard in the same line.
  const heardReply = `Blue in column ${reply + 1}, row 1. Your turn.`;
  await waitFor(() => said(page), lines => lines.at(-1)?.endsWith(heardReply),
    'the disc and its reply heard');
  const before = (await said(page)).length;
  await within(10000, 'Space', page.press('Space'));
  const taken = await waitFor(() => board(page), b => discs(b) === 1, 'the take-back');
  assert.equal(taken[reply][0], -1, 'the engine\'s disc stays');
  const heard = await waitFor(() => said(page), lines => lines.length > before,
    'the take-back\'s words');
  assert.deepEqual(heard.slice(before), ['Red taken back from column 4. Your turn, with blue.']);
  await noErrors(page, 'the take-back');
}

// The number keys at the keyboard's right end, 6 and 7, drop a disc in their
// columns, each answered by the computer's. After the take-back before, the
// player plays blue (the take-back handed the move over), so a disc of
// either colour counts.
async function keysPlay(page) {
  needsGame(page);
  for (const key of ['6', '7']) {
    const column = Number(key) - 1;
    const before = await board(page);
    await within(10000, key, page.press(key));
    const after = await waitFor(() => board(page), b => discs(b) === discs(before) + 2,
      `a disc by the key ${key} and the reply`);
    const row = before[column].indexOf(0);
    assert.notEqual(after[column][row], 0, `the key ${key}: no disc in column ${key}, row ` +
                    `${row + 1}: ${JSON.stringify(before)} became ${JSON.stringify(after)}`);
  }
  await noErrors(page, 'the keys');
}

// Esc ends the game, the page says so and offers to start again; a click on
// its button loads the page anew and the game starts.
async function playsAgain(page, language = 'en') {
  needsGame(page);
  const texts = PAGE_TEXTS[language];
  await within(10000, 'Esc', page.press('Escape'));
  const message = await waitFor(() => state(page), s => s.message !== null, 'the end of the game');
  assert.equal(message.message, texts.ended + texts.again);
  await clickButton(page, texts.again);
  await gameRuns(page, `the new game after "${texts.again}"`);
  assert.equal(discs(await board(page)), 0, 'an empty board');
  await inLanguage(page, language);
}

// With the host gone, a reload still runs the game, from the service worker's
// copy, and a click is answered with the engine's reply.
async function playsOffline(page, stopHost) {
  needsGame(page);
  stopHost();
  await within(30000, 'the reload without a host', page.reload());
  const ms = await gameRuns(page, 'the game without a host');
  await clickColumn(page, 3);
  const reply = nativeReply([3]);
  const answered = await waitFor(() => board(page), b => discs(b) === 2, 'red and the reply');
  assert.equal(answered[3][0], 1);
  assert.equal(answered[reply][reply === 3 ? 1 : 0], -1, 'the engine\'s reply');
  await noErrors(page, 'offline');
  return ms;
}

// How many times this load of the page fetched each of the program's files,
// as Resource Timing saw it.
function programFetches(page) {
  return within(10000, 'Resource Timing', page.evaluate(() => {
    const count = {};
    for (const entry of performance.getEntriesByType('resource')) {
      const name = new URL(entry.name).pathname.split('/').pop();
      if (/^kandrel.*\.(js|wasm)$/.test(name))
        count[name] = (count[name] || 0) + 1;
    }
    return count;
  }));
}

// The first visit: the game runs on the page's first load, with no reload
// of its own, each of the program's files came once, and the service worker,
// once active, did not take the open page. `navigated` is when the visit began.
async function firstVisit(page, navigated) {
  const ms = await gameRuns(page, 'the first visit');
  const whole = Date.now() - navigated;
  const fetched = await programFetches(page);
  console.log(`# the game ran ${whole} ms after the first request, ${ms} ms after its own ` +
              `load began; the program's files fetched: ${JSON.stringify(fetched)}`);
  assert.deepEqual(fetched, { 'kandrel.js': 1, 'kandrel.wasm': 1 });
  const seen = await within(20000, 'the load and the worker', page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    await new Promise(resolve => setTimeout(resolve, 500)); // time for a claim that must not come
    return { load: performance.getEntriesByType('navigation')[0].type,
             taken: navigator.serviceWorker.controller !== null };
  }));
  assert.deepEqual(seen, { load: 'navigate', taken: false });
  await inLanguage(page, 'en');
}

// At rest the game shows a frame at each of the display's refreshes (60 a
// second here), and the page shows every frame the program draws.
async function framesAtRest(page) {
  needsGame(page);
  const seen = await within(10000, 'two seconds at rest', page.evaluate(() => new Promise(done => {
    const d = shown.display, drawn = d[0], copied = d[3], start = performance.now();
    setTimeout(() => done({ drawn: d[0] - drawn, shown: d[3] - copied,
                            ms: performance.now() - start }), 2000);
  })));
  const fps = seen.shown * 1000 / seen.ms;
  console.log(`# at rest ${fps.toFixed(1)} frames a second`);
  assert.ok(fps >= 55, `${fps.toFixed(1)} frames a second at rest`);
  assert.ok(Math.abs(seen.drawn - seen.shown) <= 1, `${seen.drawn} drawn, ${seen.shown} shown`);
}

// The play that every engine runs, in this order, once its own first test has
// seen the game start: `current()` gives the driven page, `stopHost()` takes
// the host away for the offline reload.
function playTests(current, stopHost) {
  test('at rest 55 frames a second and more, and every frame drawn is shown',
    () => framesAtRest(current()));

  test('red wins by clicks; every reply is the engine\'s and the live region says each disc',
    () => playsRedWins(current()));

  test('a click starts a new game; Space takes back red\'s disc', () => takesBack(current()));

  test('the keys 6 and 7 drop discs in their columns', () => keysPlay(current()));

  test('Esc ends the game; a click on "Play again" starts anew', () => playsAgain(current()));

  test('with the host gone, a reload plays from the service worker\'s copy', async () => {
    const ms = await playsOffline(current(), stopHost);
    console.log(`# offline, the game ran ${ms} ms after its load began`);
  });
}

// The page in German, in a browser that asks for German first: `open()`
// resolves to { page, close } once the browser has loaded the page. Its texts,
// a whole game by clicks with every line in German, and Esc and its button.
function germanTests(open) {
  let german = null;
  test('in a German browser the page and the program are German, and only German is fetched',
    async () => {
      german = await open();
      await gameRuns(german.page, 'the first visit in German');
      await inLanguage(german.page, 'de');
    });

  test('in German, red wins by clicks; every line in the live region is German, lang="de"',
    () => playsRedWins(german?.page, 'de'));

  test('in German, Esc and "Noch einmal spielen" start anew, in German', async () => {
    try {
      await playsAgain(german?.page, 'de');
    } finally {
      await german?.close();
    }
  });
}

module.exports = {
  within, sleep, staticServer, gameRuns, noErrors, state, playsRedWins, takesBack,
  playsAgain, playsOffline, programFetches, firstVisit, playTests, germanTests, inLanguage,
};
