// What the page shows of itself to tests: in the readers' build, nothing.
// build.mjs --test-hooks bundles test-hooks.js in its place.
// @ts-check

/** @param {object} page the page's state (kettochi.js) */
export function expose(page) {}
