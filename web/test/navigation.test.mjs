// Every row of the navigation table, the ends of the program (Ctrl-C, the
// closing screen) and the page's restart after each, keys from an input
// method, and arrow and function keys.
import assert from 'node:assert/strict';
import { navigation } from './scenarios.mjs';
import { modelScreens } from './harness.mjs';
import { scenario } from './walk.mjs';

scenario('every way between screens, and starting again', navigation, async (t, { served }) => {
  // Keys a terminal sends as escape sequences are one key each, and none
  // that the menu takes: no bell. The page hands the program what xterm.js
  // sends; the portable decoder must know such a key whole.
  const run = served[2];
  const typed = run[1].typed;
  const native = modelScreens(run.slice(0, 2).map((c) => c.typed));
  await t.test('arrow and function keys ring no bell at the menu', () => {
    assert.equal(native[1].bells - native[0].bells, 0, `the program takes ${JSON.stringify(typed)} as keys`);
    assert.equal(run[1].screen.bells - run[0].screen.bells, 0);
  });
});
