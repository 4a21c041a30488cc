// Serves a folder on localhost with the two headers that make the page
// cross-origin isolated, which the game's threads need, and prints its address.
//   node web/serve.mjs FOLDER [PORT] [--no-isolation]
// --no-isolation leaves the headers out (the tests check the page's message).
// Port 0 picks a free one.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const [folder, port = '8080', flag] = process.argv.slice(2);
const isolated = flag !== '--no-isolation';
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
};

const server = createServer(async (request, response) => {
  const path = new URL(request.url, 'http://localhost').pathname;
  const name = normalize(path === '/' ? '/index.html' : path);
  const headers = { 'Content-Type': types[extname(name)] || 'application/octet-stream' };
  if (isolated) {
    headers['Cross-Origin-Opener-Policy'] = 'same-origin';
    headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
  }
  try {
    // The page is the folder's own files; its subfolders (build-web/ holds the
    // build too) are not served. normalize() has taken out every "..".
    if (name.lastIndexOf('/') !== 0)
      throw new Error('not a file of the page');
    const body = await readFile(join(folder, name));
    response.writeHead(200, headers).end(body);
  } catch {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('Not found\n');
  }
});
server.listen(Number(port), '127.0.0.1', () => {
  console.log(`Kandrel is at http://localhost:${server.address().port}/`);
});
