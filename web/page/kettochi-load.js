// The page's two large files, its font and its module, fetched with their
// progress shown and a stall told apart from a slow link: the page's watch
// (the short script at the top of index.html, window.KettochiBoot) hears of
// every piece that arrives, and says in plain words what went wrong when a
// file fails, is damaged, or sends nothing for a while.
//
//   KettochiLoad.font(family)   the font, added to the page's fonts
//   KettochiLoad.module()       the program's module, compiled
//
// In the one-file edition both are inside the page (base64, in script
// elements of their own) and nothing is fetched.
import { expected, files } from './facts.js';
import { buildId } from './resume.js';

/**
 * The page's watch over its loading (index.html's first script).
 * @typedef {object} Boot
 * @property {(name: string, count: number, expected: number) => void} arrived  bytes of a file so far
 * @property {(error: { what?: string, kind?: string }) => void} fail  a file failed: what it was, how
 * @property {() => void} done  the page is loaded
 */
/**
 * The program's module, compiled, with its build's ID.
 * @typedef {WebAssembly.Module & { id: string }} Compiled
 */

/** @returns {Boot} */
const boot = () => /** @type {Window & { KettochiBoot?: Boot }} */ (window).KettochiBoot;
const received = {};   // bytes so far, by file
// The bytes of the font and the module together, as the build wrote them
// in: how far the loading has come.
const EXPECTED = expected;

function fromBase64(text) {
  const raw = atob(text.trim());
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// A file's bytes, as they arrive. A failure carries what the page tells
// the reader: `what` (the kind of file) and `kind` (missing, network).
async function bytes(url, what) {
  const fault = (kind, detail) => Object.assign(new Error(url + ': ' + detail), { what, kind });
  let response;
  try {
    response = await fetch(url);
  } catch (e) {
    throw fault('network', e.message || e);
  }
  if (!response.ok) throw fault('missing', 'HTTP ' + response.status);
  if (!response.body || !response.body.getReader) {
    const whole = new Uint8Array(await response.arrayBuffer());
    boot().arrived(url, whole.length, EXPECTED);
    return whole;
  }
  const reader = response.body.getReader();
  const parts = [];
  let length = 0;
  for (;;) {
    let step;
    try {
      step = await reader.read();
    } catch (e) {
      throw fault('network', e.message || e);
    }
    if (step.done) break;
    parts.push(step.value);
    length += step.value.length;
    received[url] = length;
    boot().arrived(url, length, EXPECTED);
  }
  const out = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

async function font(family) {
  const inline = document.getElementById('kettochi-font');
  const data = inline ? fromBase64(inline.textContent) : await bytes(files.font, 'font');
  const face = new FontFace(family, data, { display: 'block' });
  try {
    await face.load();
  } catch (e) {
    throw Object.assign(new Error('the font: ' + (e.message || e)), { what: 'font', kind: 'damaged' });
  }
  document.fonts.add(face);
}

/** @returns {Promise<Compiled>} */
async function module() {
  const inline = document.getElementById('kettochi-module');
  const data = inline ? fromBase64(inline.textContent) : await bytes(files.module, 'module');
  try {
    // Compiled from its bytes, so that a host may send any content type;
    // with its build's ID, which a course kept to go on with is for.
    const compiled = /** @type {Compiled} */ (await WebAssembly.compile(data));
    compiled.id = buildId(data);
    return compiled;
  } catch (e) {
    throw Object.assign(new Error(files.module + ': ' + (e.message || e)), { what: 'module', kind: 'damaged' });
  }
}

export { boot, font, module, bytes };
