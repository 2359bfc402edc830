// The page through a real screen reader, Orca, in Firefox ESR and in
// Chromium (session.mjs: what is heard, step by step). Each session runs in
// a process group of its own, its X server, D-Bus session, speech-dispatcher,
// Orca and browser inside it; the group is ended by its id, and nothing of
// it may be left afterwards. The whole run is bounded.
//
//   node --test web/test/orca/orca.test.mjs     (after `make web`; make web-test runs it)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
// Each session's bound: its walk's steps wait 20 s at most each, and all
// of them pass in well under this.
const SESSION_SECONDS = 180;

// The processes whose group is `group`, or whose environment names the
// session's folder (one that left the group would still carry it).
function remaining(group, dir) {
  const out = [];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (fields[0] === 'Z') continue;  // ended, waiting for its parent to see it
      const inGroup = Number(fields[2]) === group;
      const named = !inGroup && readFileSync(`/proc/${pid}/environ`, 'utf8').includes(dir);
      if (inGroup || named) out.push(`${pid} ${readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ').trim()}`);
    } catch (e) { /* gone meanwhile, or not ours to read */ }
  }
  return out;
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Runs one session to its end or its bound; returns its checks and what
// it wrote on its standard error.
async function session(browser, dir) {
  const child = spawn(process.execPath, [join(here, 'session.mjs'), browser, dir], {
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { PATH: process.env.PATH, KETTOCHI_BUILD: process.env.KETTOCHI_BUILD || '', KETTOCHI_ORCA_PAGE: process.env.KETTOCHI_ORCA_PAGE || '' },
  });
  const group = child.pid;
  const checks = [];
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => {
    out += d;
    for (let nl = out.indexOf('\n'); nl >= 0; nl = out.indexOf('\n')) {
      checks.push(JSON.parse(out.slice(0, nl)));
      out = out.slice(nl + 1);
    }
  });
  child.stderr.on('data', (d) => { err += d; });
  let timer;
  const finished = await new Promise((done) => {
    child.on('exit', () => done(true));
    timer = setTimeout(() => done(false), SESSION_SECONDS * 1000);
  });
  clearTimeout(timer);
  // The group, ended by its id: gently, then for good.
  for (const signal of ['SIGTERM', 'SIGKILL']) {
    try { process.kill(-group, signal); } catch (e) { /* none left */ }
    for (let i = 0; i < 30 && remaining(group, dir).length; ++i) await sleep(100);
  }
  return { checks, err, finished, left: remaining(group, dir) };
}

for (const browser of ['firefox', 'chromium']) {
  test(`the page heard through Orca in ${browser}`, { timeout: (SESSION_SECONDS + 30) * 1000 }, async (t) => {
    const dir = mkdtempSync(join(tmpdir(), `kettochi-orca-${browser}-`));
    const { checks, err, finished, left } = await session(browser, dir);
    try {
      for (const c of checks.filter((c) => c.check !== 'done')) {
        await t.test(c.check, () => assert.ok(c.ok, c.detail));
      }
      await t.test('the session ran to its end within its bound', () =>
        assert.ok(finished && checks.some((c) => c.check === 'done'), `${SESSION_SECONDS} s\n${err}`));
      await t.test('nothing of the session is left running', () => assert.deepEqual(left, []));
    } finally {
      if (!left.length) rmSync(dir, { recursive: true, force: true });
    }
  });
}
