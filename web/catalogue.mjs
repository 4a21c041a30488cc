// Writes a catalogue of the page's messages as the script that page.js loads
// for a visitor of its language: the messages of the .mo file that msgfmt
// made from po/LANG.po (web/Web.cmake), by their English. A script, not the
// .mo itself, because a script that a page adds holds back the page's load
// until it has run: the page is in its language, and the board focused, by
// the time a screen reader presents the loaded page.
//   node web/catalogue.mjs LANG CATALOGUE.mo OUTPUT.js
import { readFileSync, writeFileSync } from 'node:fs';

const [language, input, output] = process.argv.slice(2);
const mo = readFileSync(input);
const MAGIC = 0x950412de;
const little = mo.readUInt32LE(0) === MAGIC;
if (!little && mo.readUInt32BE(0) !== MAGIC)
  throw new Error(`${input} is no catalogue of msgfmt's`);
const word = at => (little ? mo.readUInt32LE(at) : mo.readUInt32BE(at));
const count = word(8), originals = word(12), translations = word(16);
const text = (table, i) => {
  const at = word(table + 8 * i + 4);
  return mo.toString('utf8', at, at + word(table + 8 * i));
};
// The page's messages have no context and no plural forms; the header (the
// empty message) is no message of the page's.
const messages = {};
for (let i = 0; i < count; i++) {
  if (text(originals, i) !== '')
    messages[text(originals, i)] = text(translations, i);
}
if (!/^[a-z]{2,3}(_[A-Z]{2})?$/.test(language))
  throw new Error(`${language} is no language`);
writeFileSync(output, `kandrelCatalogue(${JSON.stringify(language)}, ` +
                      `${JSON.stringify(messages, null, 1)});\n`);
