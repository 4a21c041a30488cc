// What a screen reader hears of the game. The program tells the page the
// whole game each time it changes (Module.kandrelGame, from
// platform/DesktopWeb.cpp): the 42 cells, the side to move, whether the
// computer's move is still to come, and the result with the game's own words.
// Two states told one after the other differ by one step of play, or by the
// player's disc and the computer's reply together; from that difference this
// file writes a line into the polite live region #said. It also says why a key
// does nothing, and B reads the whole board out.
'use strict';

// In a scope of its own: the program's script shares the page's globals.
(() => {
  const said = document.getElementById('said');
  const SIDE = { 1: 'Red', '-1': 'Blue' };
  const GLOSS = { 1: 'Red wins.', '-1': 'Blue wins.', 3: 'A draw.' };
  const READ_KEY = 'KeyB'; // the game does not ask for it (Module.kandrelKeys)
  const KEPT = 30; // lines kept in the live region: a game says dozens

  // The game as the program told it last: field[column][row from the bottom]
  // 0, 1 red or -1 blue; player 1 or -1; thinking; result 0, 1, -1 or 3; and
  // the message for the result. Before the first word: an empty board.
  let told = {
    field: Array.from({ length: 7 }, () => Array(6).fill(0)),
    player: 1, thinking: false, result: 0, message: null,
  };
  // The computer's disc in words, said once its move has been checked, so that
  // the line also says what comes next: the player's turn or the result.
  let reply = null;

  // Adds a line to the live region: strings, and { de: text } for the game's
  // own German words.
  function announce(...parts) {
    const line = document.createElement('p');
    for (const part of parts) {
      if (line.childNodes.length)
        line.append(' ');
      if (typeof part === 'string') {
        line.append(part);
      } else {
        const span = document.createElement('span');
        span.lang = 'de';
        span.textContent = part.de;
        line.append(span);
      }
    }
    said.append(line);
    while (said.childElementCount > KEPT)
      said.firstElementChild.remove();
  }

  const disc = (side, x, y) => `${SIDE[side]} in column ${x + 1}, row ${y + 1}.`;

  function yourTurn(game) {
    return game.player === 1 ? 'Your turn.' : 'Your turn, with blue.';
  }

  function result(game) {
    return [{ de: game.message }, GLOSS[game.result], 'Any column starts a new game.'];
  }

  // A column, one number: two bits a cell from the bottom up, 1 red and 2 blue.
  function cells(column) {
    const field = [];
    for (let y = 0; y < 6; y++) {
      const cell = (column >> (2 * y)) & 3;
      field.push(cell === 1 ? 1 : cell === 2 ? -1 : 0);
    }
    return field;
  }

  // Says what changed from `was` to `now`.
  function hear(was, now) {
    if (was.result !== 0 && now.result === 0) {
      reply = null;
      announce('New game.', yourTurn(now));
      return;
    }
    const dropped = [], taken = [];
    for (let x = 0; x < 7; x++)
      for (let y = 0; y < 6; y++) {
        if (was.field[x][y] === 0 && now.field[x][y] !== 0)
          dropped.push({ x, y, side: now.field[x][y] });
        if (was.field[x][y] !== 0 && now.field[x][y] === 0)
          taken.push({ x, y, side: was.field[x][y] });
      }
    // Sides take turns, so the side that was to move dropped first. The
    // player's disc is said at once; the computer's waits for its check.
    dropped.sort((a, b) => (b.side === was.player) - (a.side === was.player));
    dropped.forEach((d, i) => {
      if (i > 0 || was.thinking)
        reply = disc(d.side, d.x, d.y);
      else
        announce(disc(d.side, d.x, d.y));
    });
    for (const d of taken)
      announce(`${SIDE[d.side]} taken back from column ${d.x + 1}.`);
    if (now.thinking)
      return;
    if (now.result !== 0 && was.result === 0) {
      announce(...(reply ? [reply] : []), ...result(now));
      reply = null;
    } else if (reply) {
      announce(reply, yourTurn(now));
      reply = null;
    }
  }

  Module.kandrelGame = (columns, player, thinking, result, message) => {
    const now = { field: columns.map(cells), player, thinking, result, message };
    const was = told;
    told = now;
    hear(was, now);
  };

  // The whole board, column by column from the left, each from the bottom up.
  function readBoard() {
    const columns = told.field.map((column, x) => {
      const discs = column.filter(cell => cell !== 0).map(cell => SIDE[cell].toLowerCase());
      return `Column ${x + 1}: ${discs.length ? discs.join(', ') : 'empty'}.`;
    });
    const state = told.result !== 0 ? result(told)
      : told.thinking ? ['The computer is thinking.'] : [yourTurn(told)];
    announce(...columns, ...state);
  }

  // Why a key that the game passes on will do nothing: the computer is still
  // thinking, the column is full, or there is nothing to take back after a
  // result. Null when the key does something.
  function refusal(code) {
    const column = /^(?:Digit|Numpad)([1-7])$/.exec(code);
    const drops = column || ['Enter', 'NumpadEnter', 'ArrowDown'].includes(code);
    if (code === 'Space' && told.result !== 0)
      return 'The game is over. Any column starts a new game.';
    if (told.result !== 0 || !(drops || code === 'Space'))
      return null;
    if (told.thinking)
      return 'The computer is thinking.';
    if (column && told.field[column[1] - 1][5] !== 0)
      return `Column ${column[1]} is full.`;
    return null;
  }

  addEventListener('keydown', event => {
    if (event.repeat || !message.hidden || event.target.closest?.('#help'))
      return;
    if (event.code === READ_KEY && !event.ctrlKey && !event.metaKey && !event.altKey) {
      event.preventDefault();
      readBoard();
      return;
    }
    const why = refusal(event.code);
    if (why)
      announce(why);
  });
})();
