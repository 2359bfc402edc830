// @ts-check
// The page's moments, as marks on its performance timeline, which the
// benchmarks (web/tools/bench*.mjs) read in the readers' build:
//
//   first-cell     the terminal has drawn the menu's first cell (once)
//   menu-painted   the first frame painted with the whole menu drawn (once)
//   key            a key typed (each)
//   resting        the program waits for a key with all it wrote drawn, or
//                  has ended (each time it comes to rest); its detail, the
//                  pauses the program asked for since it last rested

export const MARKS = {
  firstCell: 'kettochi:first-cell',
  menuPainted: 'kettochi:menu-painted',
  key: 'kettochi:key',
  resting: 'kettochi:resting',
};

/**
 * @param {string} name
 * @param {object} [detail]
 */
export function mark(name, detail) {
  try {
    performance.mark(name, detail === undefined ? undefined : { detail });
  } catch (e) { /* an engine without marks: no moments */ }
}
