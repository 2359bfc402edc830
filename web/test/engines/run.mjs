// Runs the engines' table (table.mjs) in one engine, row by row, each row a
// test of its own; KETTOCHI_ROWS (a part of a row's name) picks rows.
import { test } from 'node:test';
import { editions } from '../harness.mjs';
import { startEngine } from './engines.mjs';
import { table } from './table.mjs';

export function runTable(name) {
  const pick = process.env.KETTOCHI_ROWS;
  test(`the page in ${name}`, { timeout: 900000 }, async (t) => {
    const engine = await startEngine(name);
    const where = await editions();
    try {
      for (const row of table) {
        if (pick && !row.name.includes(pick)) continue;
        const skip = row.engines && !row.engines.includes(name) ? row.why : false;
        await t.test(row.name, { skip }, () => row.run({ engine, where, name }));
      }
      t.diagnostic(`${name}: ${engine.version}`);
    } finally {
      await engine.close();
      await where.close();
    }
  });
}
