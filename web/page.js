// The page around the game: it fits the canvas to the window, shows the
// program's frames on it, passes the pointer and the keys on to the program,
// and says when the game has ended or cannot start. The program (kandrel.js,
// kandrel.wasm) runs on the page's own thread, without threads, so it plays
// in any page of any browser, in a frame of another site too. The two sides
// meet in the program's memory (see web/allegro/aintweb.h for the layout of
// what they share).
'use strict';

const canvas = document.getElementById('screen');
const message = document.getElementById('message');
const context = canvas.getContext('2d');
const layout = document.querySelector('main');

// --- Language: the page in the first of the browser's languages it has ---

// The languages that have a catalogue, one po/LANG.po each: the build
// (web/Web.cmake) writes them in here. The page's own texts are English.
const CATALOGUES = [];

// The first of the visitor's languages that the page has, by its primary
// subtag (de-DE, de-AT and de are German); English otherwise. English counts
// as had: a visitor who asks for English before German gets English.
function pageLanguage(languages) {
  for (const tag of languages) {
    const primary = tag.split('-')[0].toLowerCase();
    if (primary === 'en' || CATALOGUES.includes(primary))
      return primary;
  }
  return 'en';
}

const language = {
  asked: pageLanguage(navigator.languages || [navigator.language || 'en']),
  shown: 'en', // the page's once its catalogue is in
  messages: new Map(),
  ready: false, // shown, its words in their language
};
// The script of a language's catalogue (web/catalogue.mjs makes it).
const catalogueOf = tag => `catalogue-${tag}.js`;

// A message of the page in its language: the English text is the key, as
// xgettext took it from this file (scripts/po.sh), and stays where the
// catalogue lacks it. `%s` in it takes the arguments in turn.
function translate(text, ...args) {
  const translated = language.messages.get(text) || text;
  return translated.replace(/%s/g, () => String(args.shift()));
}

// Called by the catalogue's script with its messages, by their English.
function kandrelCatalogue(tag, messages) {
  if (tag !== language.asked)
    return;
  language.messages = new Map(Object.entries(messages));
  language.shown = tag;
  translatePage();
}

// index.html's texts as xgettext took them (web/page.its): the content of the
// elements marked translate="yes", the ARIA labels and the description, each
// with its spaces collapsed.
function translatePage() {
  const spaced = text => text.replace(/\s+/g, ' ').trim();
  for (const element of document.querySelectorAll('[translate=yes]'))
    element.innerHTML = translate(spaced(element.innerHTML));
  for (const element of document.querySelectorAll('[aria-label], [aria-roledescription]')) {
    for (const name of ['aria-label', 'aria-roledescription']) {
      if (element.hasAttribute(name))
        element.setAttribute(name, translate(spaced(element.getAttribute(name))));
    }
  }
  const description = document.querySelector('meta[name=description]');
  description.content = translate(spaced(description.content));
  document.documentElement.lang = language.shown;
}

// Shows the page, and gives the board the focus, once its words are in the
// page's language: a screen reader says the board's name as the focus lands.
function showPage() {
  if (language.ready)
    return;
  language.ready = true;
  layout.style.visibility = '';
  canvas.focus();
}

// Puts the page into the language asked for; resolves once it is there, or
// in English where its catalogue does not load. Until then the page is
// hidden: a visitor never sees the English first. The catalogue's script,
// added here, holds back the page's load: a screen reader finds the page
// loaded in its language, its board focused.
function loadLanguage() {
  return new Promise(resolve => {
    const ready = () => {
      showPage();
      resolve();
    };
    if (language.asked === 'en')
      return ready();
    const script = document.createElement('script');
    script.src = catalogueOf(language.asked);
    script.addEventListener('load', ready);
    script.addEventListener('error', () => {
      console.warn(`the page stays in English: ${catalogueOf(language.asked)} did not load`);
      ready();
    });
    document.head.append(script);
  });
}
if (language.asked !== 'en')
  layout.style.visibility = 'hidden';

// Shows a message over the canvas: lines of text, then an optional button.
function say(lines, button, action) {
  showPage();
  message.replaceChildren();
  lines.forEach((line, i) => {
    const p = document.createElement(line.pre ? 'pre' : 'p');
    p.textContent = line.pre || line;
    p.id = `message-${i}`;
    message.append(p);
  });
  if (button) {
    const b = document.createElement('button');
    b.textContent = button;
    b.addEventListener('click', action);
    // The focused button says the message too: a screen reader that says
    // the alert by its role alone (Orca 48 in Firefox) still tells why.
    b.setAttribute('aria-describedby', lines.map((_, i) => `message-${i}`).join(' '));
    message.append(b);
  }
  // Only a shown button takes the focus, so that Enter or Space then presses it.
  message.hidden = false;
  message.querySelector('button')?.focus();
}

// --- Size: whole device pixels per game pixel where the window has room ---

// The help (index.html) sits beside the board where the window has room for
// both at the board's full size; else it takes one line above the board, and
// lies over the board's upper edge when that line would cost the board a step
// of size. In CSS pixels: the help's width beside, with its margin, and the line.
const HELP_BESIDE = 240, HELP_LINE = 32;

// The canvas's scale in a room of width x height CSS pixels, and how many
// whole device pixels each game pixel gets (0: less than one).
function scaleFor(width, height) {
  const ratio = window.devicePixelRatio || 1;
  const whole = Math.floor(Math.min(width * ratio / canvas.width,
                                    height * ratio / canvas.height));
  if (whole < 1) // not even one device pixel each: smaller, smoothly
    return { whole: 0, scale: Math.min(width / canvas.width, height / canvas.height) };
  return { whole, scale: whole / ratio };
}

function fit() {
  let size = scaleFor(innerWidth, innerHeight);
  let help = 'beside';
  if (innerWidth - canvas.width * size.scale < HELP_BESIDE) {
    const below = scaleFor(innerWidth, innerHeight - HELP_LINE);
    help = size.whole > 0 && below.whole < size.whole ? 'over' : 'above';
    if (help === 'above')
      size = below;
  }
  if (!layout.classList.contains(help)) {
    layout.className = help;
    document.getElementById('how').open = help === 'beside';
  }
  canvas.classList.toggle('smooth', size.whole < 1);
  canvas.style.width = canvas.width * size.scale + 'px';
  canvas.style.height = canvas.height * size.scale + 'px';
}
addEventListener('resize', fit);
fit();

// --- Frames: one copy of the shown page per animation frame ---

const shown = { memory: null, address: 0, pitch: 0, display: null, image: null, copied: 0 };
const FLIPS = 0, TOP = 1, PRESENTED = 2, FRAMES = 3;

// Copies the page the program shows last to the canvas, and tells the program
// it has been taken: the program sleeps at each flip until then. The
// program's bytes are the canvas's own (R, G, B, opaque): the page is copied
// as it is, in one piece when its rows lie end to end.
function present() {
  if (!shown.display)
    return;
  requestAnimationFrame(present);
  const d = shown.display;
  const flips = d[FLIPS];
  if (flips === shown.copied)
    return;
  const top = d[TOP];
  const pixels = shown.image.data;
  const row = canvas.width * 4, h = canvas.height;
  const start = shown.address + top * shown.pitch;
  if (shown.pitch === row) {
    pixels.set(new Uint8Array(shown.memory, start, row * h));
  } else {
    for (let y = 0; y < h; y++)
      pixels.set(new Uint8Array(shown.memory, start + y * shown.pitch, row), y * row);
  }
  context.putImageData(shown.image, 0, 0);
  shown.copied = flips;
  d[FRAMES]++;
  d[PRESENTED] = flips;
  if (!running.started)
    started();
  Module.kandrelShown?.(); // the program sleeps until now
}

// Called by the program when its screen is made, and with null when it goes.
function attachScreen(memory, address, width, height, pitch, display) {
  if (!memory) {
    shown.display = null;
    return;
  }
  Object.assign(shown, { memory, address, pitch, copied: 0 });
  shown.display = new Int32Array(memory, display, 4);
  canvas.width = width;
  canvas.height = height;
  shown.image = context.createImageData(width, height);
  fit();
  requestAnimationFrame(present);
}

// --- Input: pointer and key events into the program's ring ---

const input = { ring: null, size: 0 };
const POINTER = 1, KEY_DOWN = 2, KEY_UP = 3;
const WRITTEN = 0, READ = 1, EVENTS = 2; // the ring's words (aintweb.h)

function attachInput(memory, address, size) {
  input.ring = new Int32Array(memory, address, EVENTS + 4 * size);
  input.size = size;
}

// An event that finds the ring full is dropped, as a full keyboard buffer drops keys.
function send(type, a, b, c) {
  const ring = input.ring;
  if (!ring)
    return;
  const written = ring[WRITTEN];
  if (written - ring[READ] >= input.size)
    return;
  const slot = EVENTS + (written % input.size) * 4;
  ring[slot] = type;
  ring[slot + 1] = a;
  ring[slot + 2] = b;
  ring[slot + 3] = c;
  ring[WRITTEN] = written + 1;
  // The program sleeps whenever the page runs: it takes the event now.
  Module._web_take_input?.();
}

// The pointer's place in game pixels, and its buttons (the DOM's bits 1 left,
// 2 right and 4 middle are Allegro's too). A finger or a pen on the screen is
// the left button held down.
function sendPointer(event, buttons) {
  const box = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) * canvas.width / box.width);
  const y = Math.floor((event.clientY - box.top) * canvas.height / box.height);
  send(POINTER, x, y, buttons);
}

canvas.addEventListener('pointerdown', event => {
  event.preventDefault();
  canvas.setPointerCapture(event.pointerId);
  if (event.pointerType !== 'mouse')
    sendPointer(event, 0); // a tap first moves the cursor to where it lands
  sendPointer(event, event.pointerType === 'mouse' ? event.buttons : 1);
});
addEventListener('pointermove', event => {
  sendPointer(event, event.pointerType === 'mouse' ? event.buttons : 1);
});
addEventListener('pointerup', event => {
  sendPointer(event, event.pointerType === 'mouse' ? event.buttons : 0);
});
addEventListener('pointercancel', event => sendPointer(event, 0));
canvas.addEventListener('contextmenu', event => event.preventDefault());

// The keys the program asks for, by their place on the keyboard (event.code).
// A key held down repeats in the browser; only its first press is passed on.
const held = new Set();
addEventListener('keydown', event => {
  const index = (Module.kandrelKeys || []).indexOf(event.code);
  if (index < 0 || !message.hidden || event.target.closest?.('#help'))
    return; // a key on the help's own control does that control's work
  // A letter (B, R) with Ctrl, Alt or the meta key is the browser's own
  // shortcut (Ctrl+R reloads), not the game's.
  if (event.code.startsWith('Key') && (event.ctrlKey || event.altKey || event.metaKey))
    return;
  event.preventDefault();
  if (held.has(index))
    return;
  held.add(index);
  send(KEY_DOWN, index, 0, 0);
});
addEventListener('keyup', event => {
  const index = (Module.kandrelKeys || []).indexOf(event.code);
  if (!held.delete(index))
    return;
  event.preventDefault();
  send(KEY_UP, index, 0, 0);
});
// Keys held while the page loses the focus are let go, as on a desktop.
addEventListener('blur', () => {
  for (const index of held)
    send(KEY_UP, index, 0, 0);
  held.clear();
});

// --- The program ---

function startAgain() {
  location.reload();
}

// The program's two files (scripts/web.sh builds them).
const PROGRAM = { script: 'kandrel.js', wasm: 'kandrel.wasm' };

// The program's files are fetched once, here, and both at once: the wasm is
// compiled while the script loads (the program would otherwise ask for it
// only once its script has run).
function fetchFile(name) {
  return fetch(name).then(response => {
    if (!response.ok)
      // Translators: a file of the page, then the host's answer ("404 Not Found").
      throw new Error(translate('%s did not load (%s).', name,
                                `${response.status} ${response.statusText}`.trim()));
    return response;
  });
}

// A host that sends the wasm with another type than application/wasm cannot
// have it compiled as it arrives; it is compiled once it is all here.
async function compileProgram(response) {
  try {
    return await WebAssembly.compileStreaming(response.clone());
  } catch {
    return WebAssembly.compile(await response.arrayBuffer());
  }
}

// Fetches the program; resolves once its script is here, with the wasm
// module still on its way.
async function fetchProgram() {
  const compiled = fetchFile(PROGRAM.wasm).then(compileProgram);
  compiled.catch(() => {}); // said once the program asks for it
  const main = await fetchFile(PROGRAM.script).then(response => response.blob());
  return { main, compiled };
}

const running = { started: false };

function startProgram({ main, compiled }) {
  Module.instantiateWasm = (imports, receive) => {
    compiled.then(async module => receive(await WebAssembly.instantiate(module, imports), module))
      .catch(failedToStart);
    return {}; // the program's exports come later, through receive
  };
  const program = document.createElement('script');
  program.src = URL.createObjectURL(main);
  program.addEventListener('error', () =>
    // Translators: the program's script, kandrel.js.
    failedToStart(new Error(translate('%s did not run.', PROGRAM.script))));
  document.body.append(program);
}

// The program says its lines in the page's language: it reads LANGUAGE as
// on Linux. ENV is the program's environment (kandrel.js).
function setProgramLanguage() {
  ENV.LANGUAGE = language.shown;
}

var Module = {
  preRun: [setProgramLanguage],
  kandrelScreen: attachScreen,
  kandrelInput: attachInput,
  print: text => console.log(text),
  // The program's own lines say why it cannot go on.
  printErr: text => {
    console.error(text);
    if (text.startsWith('kandrel:'))
      say([text], translate('Try again'), startAgain);
  },
  onExit: status => {
    shown.display = null;
    if (status === 0)
      say([translate('The game has ended.')], translate('Play again'), startAgain);
  },
  onAbort: what => {
    if (!running.started)
      return failedToStart(what);
    say([translate('The game stopped because of an error:'), { pre: String(what) }],
        translate('Start again'), startAgain);
  },
};

// --- Start-up: the service worker, then the program ---

// Says why the game cannot start; the first reason stands, as what follows
// it is mostly its consequence.
function failedToStart(error) {
  if (running.started || running.failed)
    return;
  running.failed = true;
  shown.display = null;
  const reason = error instanceof Error ? error.message : String(error?.message ?? error);
  // Translators: why, as the browser or the lines above say it.
  say([translate('Kandrel cannot start: %s', reason)], translate('Try again'), startAgain);
}

// Until the game shows its first frame, any error on the page, in the
// program's script or in a promise nobody waits for, is the start's: the
// player reads it instead of looking at a black box.
function startFailed(event) {
  failedToStart(event.error ?? event.reason ?? event.message);
}
addEventListener('error', startFailed);
addEventListener('unhandledrejection', startFailed);

// Called with the first frame on the canvas: the game runs.
function started() {
  running.started = true;
  removeEventListener('error', startFailed);
  removeEventListener('unhandledrejection', startFailed);
  keepForOffline();
}

// Reloads the page into a new build unless it did so moments ago: the time
// stamp of that reload in localStorage ends any loop (Chromium can hand a
// reloaded page an old sessionStorage).
const RELOADED = 'kandrel-reloaded-update';
function mayReload() {
  try {
    return !(Date.now() - Number(localStorage.getItem(RELOADED)) < 10000);
  } catch {
    return false; // no storage: no guard, so no reload
  }
}
function reload() {
  localStorage.setItem(RELOADED, String(Date.now()));
  location.reload();
}

// The browser's service workers, or null where it has none or refuses them.
function serviceWorkers() {
  try {
    return navigator.serviceWorker || null;
  } catch {
    return null; // some browsers throw here in a private window
  }
}

// The service worker (sw.js) keeps the page for playing offline. Resolves to
// its registration, or null where it cannot run (plain http:// on another
// machine, a browser that blocks it).
async function registerWorker() {
  try {
    return (await serviceWorkers()?.register('sw.js')) || null;
  } catch (error) {
    console.warn('no service worker:', error);
    return null;
  }
}

// Resolves to whether `worker` is (or becomes) the active one; a build that
// it could not cache whole (the host was changing it, say) makes it give up.
function activated(worker) {
  return new Promise(resolve => {
    const check = () => {
      if (worker.state === 'activated' || worker.state === 'redundant')
        resolve(worker.state === 'activated');
    };
    worker.addEventListener('statechange', check);
    check();
  });
}

// The service worker keeps the program for playing offline once the page
// plays and the worker is active (it has the rest of the page already): a
// first visit, which the worker did not serve, fetched the program itself,
// and the worker then finds it in the browser's cache instead of downloading
// it again.
function keepForOffline() {
  const catalogues = language.shown === 'en' ? [] : [catalogueOf(language.shown)];
  serviceWorkers()?.ready
    .then(registration => registration.active.postMessage({ keep: catalogues }))
    .catch(() => {});
}

// The page plays at once, on its first visit too: the program is fetched
// while the worker registers. A newer build that the worker has cached whole
// takes over before the game starts, and the page reloads into it: it never
// runs on a mix of two builds. The program fetched meanwhile comes from the
// same build as this page, whichever serves them.
async function start() {
  const program = fetchProgram();
  program.catch(() => {}); // said once the program is to start
  const words = loadLanguage(); // the program starts in the page's language
  const registration = await registerWorker();
  const newer = registration?.waiting;
  if (newer && mayReload()) {
    newer.postMessage('take over');
    // The page reloads only once the new worker serves: a reload that the
    // old worker was still to answer as the new one took over has left
    // Chromium's tab standing still for good. Chromium can hold the new
    // build back while this page is open (seen for 30 s and more, once it
    // had restarted the old worker for the icon); the page then plays the
    // build it came with, and the next visit gets the new one.
    const wait = new Promise(resolve => setTimeout(() => resolve(false), 5000));
    if (await Promise.race([activated(newer), wait]))
      return reload();
  }
  words.then(() => program.then(startProgram, failedToStart));
  // A worker that serves already looks for a newer build; a first visit's
  // has just been fetched.
  if (registration?.active)
    registration.update().catch(() => {}); // offline: the cached build plays on
}

start().catch(failedToStart);
