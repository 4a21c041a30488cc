// What a screen reader hears of the game: the program makes every line itself
// (game/Words.cpp) and hands each to the page (Module.kandrelSay, from
// platform/DesktopWeb.cpp) in three parts, the middle one the game's own
// German words. Here each line goes into the polite live region #said.
'use strict';

// In a scope of its own: the program's script shares the page's globals.
(() => {
  const said = document.getElementById('said');
  const KEPT = 30; // lines kept in the live region: a game says dozens

  Module.kandrelSay = (before, german, after) => {
    const line = document.createElement('p');
    line.append(before);
    if (german) {
      const span = document.createElement('span');
      span.lang = 'de';
      span.textContent = german;
      line.append(span);
    }
    line.append(after);
    said.append(line);
    while (said.childElementCount > KEPT)
      said.firstElementChild.remove();
  };
})();
