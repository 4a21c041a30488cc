// What the page's canvas shows, read from its pixels: shared by the page's
// tests.
'use strict';

const W = 560, H = 480, CELL = 80;

// The board as the canvas shows it: [column][row from the bottom], 1 red, -1
// blue, 0 empty. Seven points in the lower half of each disc vote (the cursor
// disc, in the top row's upper part, never reaches them), and only a disc's
// exact colour counts: the sparks, drawn additively, change the pixels they
// cover. A washed-out board (game over) keeps its discs' tints.
function readBoard(page) {
  return page.evaluate(([W, H, CELL]) => {
    const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, W, H).data;
    const near = (i, r, g, b) => Math.abs(data[i] - r) <= 3 &&
      Math.abs(data[i + 1] - g) <= 3 && Math.abs(data[i + 2] - b) <= 3;
    const cell = (cx, cy) => {
      let red = 0, blue = 0;
      for (const [dx, dy] of [[0, 0], [-14, 0], [14, 0], [0, 14], [-14, 14], [14, 14], [0, 24]]) {
        const i = ((cy + dy) * W + cx + dx) * 4;
        red += near(i, 255, 0, 0) || near(i, 255, 200, 200);
        blue += near(i, 0, 0, 255) || near(i, 200, 200, 255);
      }
      return red >= 4 && !blue ? 1 : blue >= 4 && !red ? -1 : 0;
    };
    const board = [];
    for (let x = 0; x < 7; x++) {
      board.push([]);
      for (let y = 0; y < 6; y++)
        board[x].push(cell(x * CELL + CELL / 2, H - y * CELL - CELL / 2));
    }
    return board;
  }, [W, H, CELL]);
}

module.exports = { readBoard, W, H, CELL };
