// Blinking text drawn on the page as a terminal draws it: xterm.js keeps the
// attribute but shows the text steady. Over each run of blinking cells of a
// complete screen goes a box of the cells' own background that comes and
// goes (kettochi.css), so the text blinks and its background stays; shown
// steady (no box), when the person chose so or the system asks for less
// motion.

const COLUMNS = 80;
const ROWS = 25;

function create(term, theme) {
  const palette = [theme.black, theme.red, theme.green, theme.yellow, theme.blue, theme.magenta, theme.cyan, theme.white];
  let shown = [];

  function background(cell) {
    if (cell.isBgDefault()) return theme.background;
    if (cell.isBgPalette() && cell.getBgColor() < palette.length) return palette[cell.getBgColor()];
    return theme.background;
  }

  function hide() {
    for (const d of shown) d.dispose();
    shown = [];
  }

  // The runs of blinking cells, each of one background.
  function runs() {
    const buffer = term.buffer.active;
    const out = [];
    for (let y = 0; y < ROWS; ++y) {
      const line = buffer.getLine(buffer.baseY + y);
      if (!line) continue;
      let run = null;
      for (let x = 0; x < COLUMNS; ++x) {
        const cell = line.getCell(x);
        const blinking = cell && cell.isBlink() && cell.getWidth() > 0 && cell.getChars() !== '';
        const colour = blinking ? background(cell) : null;
        if (run && (!blinking || colour !== run.colour)) {
          out.push(run);
          run = null;
        }
        if (blinking) {
          if (!run) run = { y, x, width: 0, colour };
          run.width = x + cell.getWidth() - run.x;
        }
      }
      if (run) out.push(run);
    }
    return out;
  }

  function show(steady) {
    hide();
    if (steady) return;
    const buffer = term.buffer.active;
    for (const run of runs()) {
      const marker = term.registerMarker(run.y - buffer.cursorY);
      if (!marker) continue;
      const decoration = term.registerDecoration({ marker, x: run.x, width: run.width, layer: 'top' });
      if (!decoration) {
        marker.dispose();
        continue;
      }
      decoration.onRender((element) => {
        element.classList.add('kettochi-blink');
        element.style.backgroundColor = run.colour;
      });
      shown.push({ dispose() { decoration.dispose(); marker.dispose(); } });
    }
  }

  return { show, hide, count: () => shown.length };
}

export { create };
