// What a visit costs on the wire: a proxy in front of the page's server that
// notes each request's file with its answer's status and bytes (headers
// included), whoever asked (the page, its frame, its service worker). The
// browser cannot hide a request from it, nor count one that its cache
// answered. Used by host.test.cjs and bench-load.cjs.
'use strict';
const net = require('node:net');

// Resolves to { wire, proxy, address }: the proxy on a free port of
// localhost in front of the server on `port`; wire.bytes counts all that the
// server sent, and wire.answers lists { name, status, bytes } in the order
// they came. `wire.clear()` starts the count afresh.
async function wireCounter(port) {
  const wire = { bytes: 0, answers: [] };
  wire.clear = () => { wire.bytes = 0; wire.answers = []; };
  const proxy = net.createServer(client => {
    const upstream = net.connect(port, '127.0.0.1');
    // HTTP/1.1 answers a connection's requests in turn.
    const asked = [];
    let answer = null;
    client.on('data', data => {
      const line = /^[A-Z]+ (\S+) HTTP\//.exec(String(data.subarray(0, 4096)));
      if (line)
        asked.push(new URL(line[1], 'http://localhost').pathname);
      upstream.write(data);
    });
    upstream.on('data', data => {
      wire.bytes += data.length;
      const status = /^HTTP\/1\.1 (\d+)/.exec(String(data.subarray(0, 16)));
      if (status) {
        answer = { name: asked.shift(), status: Number(status[1]), bytes: 0 };
        wire.answers.push(answer);
      }
      if (answer)
        answer.bytes += data.length;
      client.write(data);
    });
    const close = () => { client.destroy(); upstream.destroy(); };
    client.on('end', close).on('error', close);
    upstream.on('end', close).on('error', close);
  });
  await new Promise(resolve => proxy.listen(0, '127.0.0.1', resolve));
  return { wire, proxy, address: `http://localhost:${proxy.address().port}/` };
}

module.exports = { wireCounter };
