// Writes the page's service worker into the built page: web/sw.js with the
// build it serves, that is each of the given files with its SHA-256, and a
// version made from those checksums. scripts/web.sh runs it once the page's
// other files are in place:
//   node web/stamp-sw.mjs FOLDER FILE...
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder, ...names] = process.argv.slice(2);
const sha256 = bytes => createHash('sha256').update(bytes).digest('hex');
const files = {};
for (const name of [...names].sort())
  files[name] = sha256(readFileSync(join(folder, name)));
const version = sha256(Object.entries(files).map(([name, sum]) => `${sum}  ${name}\n`).join(''))
  .slice(0, 16);
const template = readFileSync(new URL('sw.js', import.meta.url), 'utf8');
const line = 'const BUILD = {};';
if (!template.includes(line))
  throw new Error(`web/sw.js has no line "${line}" to fill in`);
const build = JSON.stringify({ version, files }, null, 2);
writeFileSync(join(folder, 'sw.js'), template.replace(line, `const BUILD = ${build};`));
console.log(`sw.js: build ${version}`);
