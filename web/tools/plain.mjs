// The anchor of the page's figures: a page of one paragraph, with an icon of
// its own so that it asks for nothing it lacks, served by the same server as
// the page (web/tools/audit.mjs, web/tools/bench.mjs).
//
//   plainPage(dir)   writes it into a new folder beside nothing; returns
//                    { dir, remove() }. `dir` is the page's build, whose
//                    icon it takes.
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function plainPage(built) {
  const dir = mkdtempSync(join(tmpdir(), 'kettochi-plain-'));
  writeFileSync(join(dir, 'index.html'), `<!doctype html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>血糖値管理の知識</title>
<link rel="icon" href="icon.png">
</head>
<body>
<p>糖尿病と血糖値の管理について、医療の専門知識のない中高年の方に向けて書かれた学習プログラムです。</p>
</body>
</html>
`);
  copyFileSync(join(built, 'icons', 'kettochi-192.png'), join(dir, 'icon.png'));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}
