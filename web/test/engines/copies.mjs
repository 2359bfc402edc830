// A copy of the tests' build of the page whose first script, before any of
// the page's own, is `script`, in both editions (WebDriver classic, which
// WebKitGTK's driver speaks, has no script to run before a page's own):
// served on a port of its own, and its one file to open from disk.
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { serve } from '../../tools/serve.mjs';
import { pageDir } from '../harness.mjs';

export async function copyWith(script) {
  const dir = mkdtempSync(join(tmpdir(), 'kettochi-copy-'));
  cpSync(pageDir, dir, { recursive: true });
  for (const name of ['index.html', 'kettochi.html']) {
    const file = join(dir, name);
    const html = readFileSync(file, 'utf8');
    if (html.indexOf('<head>') < 0) throw new Error(`${name}: no <head>`);
    if (script.includes('</script')) throw new Error('a "</script" in the first script');
    writeFileSync(file, html.replace('<head>', `<head>\n<script>${script}</script>`));
  }
  const server = await serve(dir, 0);
  return {
    served: `http://127.0.0.1:${server.address().port}/`,
    file: pathToFileURL(join(dir, 'kettochi.html')).href,
    async close() {
      await new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      });
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
