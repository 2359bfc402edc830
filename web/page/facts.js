// What the build knows of the program and writes into the page: build.mjs
// puts this build's values in place of these when it bundles the page.
//
//   wide       the characters the console shows two columns wide (its
//              double-byte Shift-JIS), one bit per code point of the Basic
//              Multilingual Plane, base64 (from page_facts)
//   expected   the bytes of the font and the module together: how far the
//              loading has come
//   files      the font's and the module's names in this build, each with a
//              digest of its bytes (web/tools/names.mjs)
// @ts-check

/** @type {string} */
export const wide = '';
/** @type {number} */
export const expected = 0;
/** @type {{ font: string, module: string }} */
export const files = { font: 'fonts/kettochi-mono.woff2', module: 'kettochi.wasm' };
