// Starting the page's servers for the page's tests and benchmarks: a server
// prints its address once it listens, and that is awaited.
'use strict';
const { spawn } = require('node:child_process');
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

module.exports = { startServer, serveSite };
