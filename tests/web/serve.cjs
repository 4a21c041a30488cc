// Starting the page's servers for the page's tests and benchmarks: a server
// prints its address once it listens, and that is awaited; and a proxy that
// counts what a server sends.
'use strict';
const { spawn } = require('node:child_process');
const net = require('node:net');
const path = require('node:path');

// Starts `command args` and resolves to { process, address } once it prints
// an http address; rejects when it ends first.
function startServer(command, args) {
  return new Promise((resolve, reject) => {
    const server = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let said = '';
    const look = data => {
      said += data;
      const found = /https?:\/\/[\w.:]+\//.exec(said);
      if (found)
        resolve({ address: found[0], process: server });
    };
    server.stdout.on('data', look);
    server.stderr.on('data', look);
    server.on('exit', code => reject(new Error(`${command} ended with ${code}: ${said}`)));
  });
}

// web/serve.mjs serving the folder `site` on a free port, with its `flags`.
function serveSite(site, ...flags) {
  return startServer(process.execPath,
                     [path.join(__dirname, '../../web/serve.mjs'), site, '0', ...flags]);
}

// A proxy in front of the server on `port` that counts the bytes the server
// sends and the answers' status lines: what went over the wire, whichever
// page, frame or worker asked. Resolves to { proxy, counts, address }.
function startCounter(port) {
  const counts = { bytes: 0, answers: 0 };
  const proxy = net.createServer(client => {
    const upstream = net.connect(port, '127.0.0.1');
    client.pipe(upstream);
    upstream.on('data', data => {
      counts.bytes += data.length;
      counts.answers += (String(data.subarray(0, 12)).match(/^HTTP\/1\.1 /) || []).length;
      client.write(data);
    });
    upstream.on('end', () => client.end());
    const close = () => { client.destroy(); upstream.destroy(); };
    client.on('error', close);
    upstream.on('error', close);
  });
  return new Promise(resolve => proxy.listen(0, '127.0.0.1', () =>
    resolve({ proxy, counts, address: `http://localhost:${proxy.address().port}/` })));
}

module.exports = { startServer, serveSite, startCounter };
