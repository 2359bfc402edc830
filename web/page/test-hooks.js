// @ts-check
// The test build's hooks (build.mjs --test-hooks bundles this module in
// place of hooks.js): the page's state as window.kettochiPage (its state,
// bells, typed bytes, idle(), goOn()) and its terminal, once open, as
// window.kettochiTerminal, for the tests to drive and read the page by. (The
// benchmarks read the readers' build, by its marks: marks.js.)

/** @param {{ terminal: object | null }} page the page's state (kettochi.js) */
export function expose(page) {
  Object.assign(window, { kettochiPage: page });
  Object.defineProperty(window, 'kettochiTerminal', { get: () => page.terminal, configurable: true });
}
