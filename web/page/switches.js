// @ts-check
// A switch of the page: a button that is on or off (aria-pressed), its
// choice remembered for the next visit, what it does applied each time it
// changes, and the keys given back to the screen after a press.
//
//   toggle(name, apply, { button, kept, back })
//     name    the choice's name, kept as kettochi.NAME ("on" or "off")
//     apply   (on) => what the switch does; called once at the start too,
//             with the choice remembered, and so written to be done again
//     button  the button's id, if not `name`
//     kept    false for a switch the page does not remember
//     back    what gives the keys back after a press (the screen's focus)
//   returns { on, set(on) }: set() as a press does it, without `back`.

/** @param {string} store */
function load(store) {
  try { return localStorage.getItem(store); } catch (e) { return null; }
}

/**
 * @param {string} store
 * @param {string} value
 */
function save(store, value) {
  try { localStorage.setItem(store, value); } catch (e) { /* no storage here */ }
}

/**
 * @param {string} name
 * @param {(on: boolean) => void} apply
 * @param {{ button?: string, kept?: boolean, back?: () => void }} [options]
 */
export function toggle(name, apply, { button = name, kept = true, back } = {}) {
  const store = 'kettochi.' + name;
  const element = /** @type {HTMLElement} */ (document.getElementById(button));
  let on = kept && load(store) === 'on';
  const the = {
    get on() { return on; },
    /** @param {boolean} value */
    set(value) {
      on = value;
      if (kept) save(store, on ? 'on' : 'off');
      element.setAttribute('aria-pressed', String(on));
      apply(on);
    },
  };
  element.setAttribute('aria-pressed', String(on));
  element.addEventListener('click', () => {
    the.set(!on);
    if (back) back();
  });
  apply(on);
  return the;
}

// A choice remembered by a switch, read before the switch is there.
/** @param {string} name */
export const remembered = (name) => load('kettochi.' + name) === 'on';
