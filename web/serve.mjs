// Serves a folder on localhost and prints its address.
//   node web/serve.mjs FOLDER [PORT] [--isolated]
// --isolated adds the two headers that make a page cross-origin isolated, as
// a host that isolates all its pages does: the game needs neither, and plays
// with them too (the tests check it). Port 0 picks a free one.
//
// It serves the folder's own files, not its subfolders (build-web/ holds the
// build too), to GET and HEAD only. Where scripts/web.sh left a file's
// precompressed copies beside it (FILE.br, FILE.gz), a browser that takes
// them gets those. Every answer carries an ETag and asks the browser to check
// it before using its copy again, so a repeat visit costs 304s, not the files.
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { readFile, stat } from 'node:fs/promises';
import { extname, join } from 'node:path';

// The flag may come anywhere: `FOLDER --isolated` serves on the usual port.
const args = process.argv.slice(2);
const isolated = args.includes('--isolated');
const [folder, port = '8080'] = args.filter(arg => arg !== '--isolated');
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
// Smallest first: the browser gets the first one it accepts.
const encodings = [['br', '.br'], ['gzip', '.gz']];

// The file a request path names, or null: "/" is index.html, and a name is
// plain letters, digits, dots, dashes and underscores, not starting with a dot.
function fileOf(url) {
  const path = url.split('?')[0];
  if (path === '/')
    return 'index.html';
  let name;
  try {
    name = decodeURIComponent(path.slice(1));
  } catch {
    return null;
  }
  return path.startsWith('/') && /^[\w-][\w.-]*$/.test(name) ? name : null;
}

// The codings the request's Accept-Encoding allows (a q of 0 refuses one).
function accepted(request) {
  const allowed = new Set();
  for (const part of String(request.headers['accept-encoding'] || '').split(',')) {
    const [coding, ...parameters] = part.trim().toLowerCase().split(';');
    const q = parameters.map(p => /^\s*q=([\d.]+)\s*$/.exec(p)).find(Boolean);
    if (!q || Number(q[1]) > 0)
      allowed.add(coding);
  }
  return allowed;
}

// A file's bytes and ETag, read again only when the file has changed.
const files = new Map();
async function load(path, notBefore = 0) {
  const { mtimeMs, size } = await stat(path);
  if (mtimeMs < notBefore)
    throw new Error(`${path} is older than its file`);
  const known = files.get(path);
  if (known && known.mtimeMs === mtimeMs && known.size === size)
    return known;
  const body = await readFile(path);
  const tag = createHash('sha256').update(body).digest('base64url').slice(0, 22);
  const file = { mtimeMs, size, body, etag: `"${tag}"` };
  files.set(path, file);
  return file;
}

// The best copy of `name` for this request: its bytes, ETag and coding. A
// compressed copy older than its file is left from an earlier build of it.
// Older by whole seconds: brotli gives its copy the file's own time, in
// seconds.
async function chooseCopy(name, request) {
  const file = await load(join(folder, name));
  const second = Math.floor(file.mtimeMs / 1000) * 1000;
  const allowed = accepted(request);
  for (const [coding, suffix] of encodings) {
    if (!allowed.has(coding))
      continue;
    try {
      return { ...(await load(join(folder, name + suffix), second)), coding };
    } catch {
      // no such copy, or a stale one: try the next one
    }
  }
  return { ...file, coding: null };
}

function answer(response, status, text, headers = {}) {
  response.writeHead(status, { 'Content-Type': 'text/plain', ...headers }).end(text + '\n');
}

async function serve(request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD')
    return answer(response, 405, 'Method not allowed', { Allow: 'GET, HEAD' });
  const name = fileOf(request.url);
  if (!name)
    return answer(response, 400, 'Bad request');
  let copy;
  try {
    copy = await chooseCopy(name, request);
  } catch {
    return answer(response, 404, 'Not found');
  }
  const headers = {
    'Content-Type': types[extname(name)] || 'application/octet-stream',
    'Cache-Control': 'no-cache',
    ETag: copy.etag,
    Vary: 'Accept-Encoding',
  };
  if (copy.coding)
    headers['Content-Encoding'] = copy.coding;
  if (isolated) {
    headers['Cross-Origin-Opener-Policy'] = 'same-origin';
    headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
  }
  // If-None-Match compares weakly: W/"x" names the same copy as "x".
  const tags = String(request.headers['if-none-match'] || '').split(',')
    .map(tag => tag.trim().replace(/^W\//, ''));
  if (tags.includes(copy.etag) || tags.includes('*'))
    return response.writeHead(304, headers).end();
  headers['Content-Length'] = copy.body.length;
  response.writeHead(200, headers).end(request.method === 'HEAD' ? undefined : copy.body);
}

const server = createServer((request, response) => {
  serve(request, response).catch(() => {
    if (!response.headersSent)
      answer(response, 500, 'Internal error');
    else
      response.destroy();
  });
});
// A request that HTTP itself cannot read (a NUL byte in its line, say) is
// answered and its connection closed; the server goes on.
server.on('clientError', (error, socket) => {
  if (socket.writable && !socket.bytesWritten)
    socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
  else
    socket.destroy();
});
server.listen(Number(port), '127.0.0.1', () => {
  console.log(`Kandrel is at http://localhost:${server.address().port}/`);
});
