// What the page does with a reader's hands, apart from the screen itself:
//
//   KettochiHands.guard(row)          the touch keys' guard against a stray
//                                     second tap: guard.offered() as the keys
//                                     show, guard.watch(button) for each,
//                                     guard.counts(button, event) on a click
//   KettochiHands.erases(bytes), .showScreen(frame, keys)
//                                     a new screen shown from its top
//   KettochiHands.backToScreen(term)  the keys back on the screen after a
//                                     control of the title, and the screen
//                                     in sight again
//   KettochiHands.keyboard(term, stays)
//                                     the keyboard is the page's: browser
//                                     shortcuts go to the browser, Ctrl-C
//                                     copies a selection, a paste is no keys,
//                                     a key held down is one key, and a key
//                                     typed anywhere on the page reaches the
//                                     screen (the focus going there too,
//                                     unless stays() says it stays put)

// A press on a touch key counts only this long after the key was offered:
// a "did it take?" second tap on 次へ lands on the next screen's key, which
// appears under the finger, well within it.
const GUARD_MILLISECONDS = 800;

function guard(row) {
  let offeredAt = -Infinity;
  let timer = 0;
  const rest = (on) => {
    row.classList.toggle('settling', on);
    for (const button of row.querySelectorAll('button')) {
      if (on) button.setAttribute('aria-disabled', 'true');
      else button.removeAttribute('aria-disabled');
    }
  };
  return {
    // The keys are on show from now: dimmed until the guard has run.
    offered() {
      offeredAt = performance.now();
      clearTimeout(timer);
      rest(true);
      timer = window.setTimeout(() => rest(false), GUARD_MILLISECONDS);
    },
    // Watches the presses of one of the keys now offered.
    watch(button) {
      button.addEventListener('pointerdown', () => { button.kettochiDownAt = performance.now(); });
      button.addEventListener('pointercancel', () => { button.kettochiDownAt = undefined; });
    },
    // Whether a click on the key is a press that counts. A click from a
    // pointer counts by the moment its pointer went down (a finger that
    // went down on the key before it was offered, or too soon after, is
    // not taken when it lifts); a click without one (Enter or Space on
    // the focused key, a screen reader's activation) by its own moment.
    counts(button, event) {
      const down = button.kettochiDownAt;
      button.kettochiDownAt = undefined;
      const pointer = event.detail > 0 || (typeof event.pointerType === 'string' && event.pointerType !== '');
      const at = pointer ? (down === undefined ? -Infinity : down) : performance.now();
      return at - offeredAt >= GUARD_MILLISECONDS;
    },
    // Whether the keys are still dimmed, the guard running.
    settling: () => row.classList.contains('settling'),
  };
}

// Ctrl-C: the program's interrupt, or a copy where text is selected.
const isCtrlC = (event) => event.ctrlKey && !event.metaKey && !event.altKey && !event.shiftKey &&
  (event.code === 'KeyC' || event.key === 'c' || event.key === 'C');

// Keys the focused element itself uses, which stay with it.
function usedBy(element, event) {
  if (!element || element === document.body || element === document.documentElement) return false;
  if (element.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(element.tagName)) return true;
  const activates = element.tagName === 'BUTTON' || element.tagName === 'SUMMARY' ||
    (element.tagName === 'A' && element.hasAttribute('href')) || /^(button|link|radio|checkbox|tab|menuitem)$/.test(element.getAttribute('role') || '');
  return activates && (event.key === 'Enter' || event.key === ' ');
}

// What a key typed outside the screen sends to the program, as the
// terminal would: a character, Return, Backspace or the interrupt; null
// for the keys the program never takes (arrows, function keys, Tab, Esc).
function sent(event, term) {
  if (event.altKey || event.metaKey) return null;
  if (event.ctrlKey) {
    const selected = term.hasSelection() || !document.getSelection().isCollapsed;
    return isCtrlC(event) && !selected ? '\x03' : null;
  }
  if (event.key === 'Enter') return '\r';
  if (event.key === 'Backspace') return '\x7f';
  return event.key.length === 1 ? event.key : null;
}

// The terminal's selection onto the clipboard, from a key press: by the
// editing command on a copy of the text (over http, https and from disk
// alike), else by the asynchronous clipboard where the page has it.
function copySelection(term) {
  const text = term.getSelection();
  const scratch = document.createElement('textarea');
  scratch.value = text;
  scratch.setAttribute('readonly', '');
  scratch.style.cssText = 'position:fixed;top:0;left:0;width:1px;height:1px;opacity:0';
  document.body.append(scratch);
  scratch.select();
  let done = false;
  try { done = document.execCommand('copy'); } catch (e) { /* not here */ }
  scratch.remove();
  term.focus();
  if (!done && navigator.clipboard) navigator.clipboard.writeText(text).catch(() => {});
}

function keyboard(term, stays = () => false) {
  // In the screen: Tab moves the focus on through the page (the keyboard
  // is never caught in the screen); with Ctrl or ⌘ only Ctrl-C is the
  // program's, and only with nothing selected: with a selection it is the
  // browser's copy (the terminal puts its selection on the clipboard), as
  // ⌘C always is. Every other Ctrl or ⌘ key is the browser's (find,
  // print, zoom, reload, a new tab…), never a key of the program.
  term.attachCustomKeyEventHandler((event) => {
    if (event.key === 'Tab') return false;
    // A key held down repeats: it is one key, the first press.
    if (event.repeat) {
      if (event.type === 'keydown') event.preventDefault();
      return false;
    }
    if (!event.ctrlKey && !event.metaKey) return true;
    if (event.getModifierState && event.getModifierState('AltGraph')) return true;
    const copy = (isCtrlC(event) || (event.metaKey && !event.ctrlKey && !event.altKey && event.code === 'KeyC'));
    if (copy && term.hasSelection()) {
      if (event.type === 'keydown') copySelection(term);
      return false;
    }
    return isCtrlC(event);
  });

  // A paste is the browser's (the clipboard's), never keys: the program
  // would take a long one as typing, key after key. So the terminal never
  // hears of it, and what the browser pastes into the terminal's hidden
  // field is taken out again at once, before anything reads it there: the
  // paste is let happen, never prevented. What an input method or a
  // phone's keyboard types is typing, and goes on to the terminal.
  window.addEventListener('paste', (event) => {
    if (term.element.contains(event.target)) event.stopImmediatePropagation();
  }, true);
  window.addEventListener('input', (event) => {
    if (event.target === term.textarea && /^insertFromPaste/.test(/** @type {InputEvent} */ (event).inputType)) term.textarea.value = '';
  }, true);

  // A key typed with the focus elsewhere on the page (after a click on the
  // title or the background, or after Tab) still goes to the program, and
  // the keyboard goes back to the screen.
  document.addEventListener('keydown', (event) => {
    if (event.defaultPrevented || term.element.contains(event.target) || usedBy(document.activeElement, event)) return;
    if (event.isComposing || event.keyCode === 229) {
      term.focus();  // the input method goes on in the screen
      return;
    }
    if (isCtrlC(event) && term.hasSelection() && document.getSelection().isCollapsed) {
      event.preventDefault();
      copySelection(term);
      return;
    }
    const data = sent(event, term);
    if (data === null) return;
    event.preventDefault();
    if (event.repeat) return;
    if (!stays()) term.focus();
    term.input(data);
  });
}

// Whether output erases the whole screen (ESC [ 2 J): a new screen.
function erases(bytes) {
  for (let i = bytes.indexOf(0x1b); i >= 0 && i + 3 < bytes.length; i = bytes.indexOf(0x1b, i + 1)) {
    if (bytes[i + 1] === 0x5b && bytes[i + 2] === 0x32 && bytes[i + 3] === 0x4a) return true;
  }
  return false;
}

// A new screen from its top: where the screen and its keys (below it or
// beside it) are all in the window with what lies above them, as they are;
// where they are in it alone, scrolled to the screen's first row (the title
// out of sight, not a slice of it); else to that row too, never left where
// the last screen was read.
function showScreen(frame, keys) {
  const f = frame.getBoundingClientRect();
  const bottom = Math.max(f.bottom, keys.getBoundingClientRect().bottom);
  const by = f.top < 0 || bottom > window.innerHeight ? f.top : 0;
  if (by) window.scrollBy({ top: by, behavior: 'instant' });
}

// After a press on a control of the title (scrolled to it, maybe): the keys
// go back to the screen, and the screen with its keys comes back in sight.
function backToScreen(term) {
  term.focus();
  showScreen(document.getElementById('frame'), document.getElementById('keys'));
}

export { guard, keyboard, erases, showScreen, backToScreen, GUARD_MILLISECONDS };
