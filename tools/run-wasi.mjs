// Runs a WebAssembly program built for wasm32-wasi under Node's WASI, with
// this process's standard input, output and error, and exits with its code:
//
//   node tools/run-wasi.mjs PROGRAM.wasm [ARGUMENTS...]
//
// Node 18 needs --experimental-wasi-unstable-preview1; Node 20 takes it too.
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';

const [program, ...args] = process.argv.slice(2);
if (!program) {
  console.error('usage: node tools/run-wasi.mjs PROGRAM.wasm [ARGUMENTS...]');
  process.exit(2);
}
const wasi = new WASI({ version: 'preview1', args: [program, ...args], env: {}, returnOnExit: true });
const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
