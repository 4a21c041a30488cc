// What a screen reader hears of the game: the program makes every line itself
// (game/Words.cpp) and hands each to the page (Module.kandrelSay, from
// platform/DesktopWeb.cpp) in three parts, the middle one the game's own
// German words, with the line's language. Here the lines go into the polite
// live region #said, each paragraph with its language, so that a reader says
// it in that language's voice.
'use strict';

// In a scope of its own: the program's script shares the page's globals.
(() => {
  const said = document.getElementById('said');
  const KEPT = 30; // lines kept in the live region: a game says dozens
  // Lines that come within this many milliseconds of the first are one
  // update of the live region, as on the desktop: the computer's quick reply
  // comes a few milliseconds after the player's disc, and a browser may hand
  // a screen reader two paragraphs added together in either order (Chromium
  // has raised the reply's before the disc's). One paragraph keeps the order,
  // and updates at least this far apart come one after another.
  const JOIN_MS = 100;
  let pending = null; // the paragraph being joined, not yet in the live region

  // Orca takes a live region's text equal to the one before for the same
  // news and stays silent (R says the latest line again, a full column said
  // twice): a line equal to the last one ends in a no-break space, which no
  // voice says and no browser trims.
  function sayPending() {
    const last = said.lastElementChild;
    if (last && last.textContent === pending.textContent)
      pending.append('\u00a0');
    said.append(pending);
    pending = null;
    while (said.childElementCount > KEPT)
      said.firstElementChild.remove();
  }

  // The lines joined into one paragraph are the program's, all in its one
  // language. The game's German words are marked only inside a line of
  // another language: a German line says them in its own voice.
  Module.kandrelSay = (before, german, after, language) => {
    if (pending) {
      pending.append(' ');
    } else {
      pending = document.createElement('p');
      pending.lang = language;
      setTimeout(sayPending, JOIN_MS);
    }
    pending.append(before);
    if (german && language !== 'de') {
      const span = document.createElement('span');
      span.lang = 'de';
      span.textContent = german;
      pending.append(span);
    } else {
      pending.append(german);
    }
    pending.append(after);
    // One text between the German words: Chromium drops a text of spaces alone
    // ("row 1.Blue in column 5").
    pending.normalize();
  };
})();
