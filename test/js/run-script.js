'use strict';
// Runs a script in a node process of its own, with the add-on under test as
// `Business` and `port` set: its exit code, standard output and standard
// error (shown as it comes, too).
const { spawn } = require('node:child_process');
const { file } = require('./addon');

function runScript(source, port) {
  const script = `const { Business } = require(${JSON.stringify(file)}); const port = ${JSON.stringify(port)};\n${source}`;
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, ['-e', script], { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      stderr += chunk;
      process.stderr.write(chunk);
    });
    child.on('error', reject);
    child.on('close', (code) => resolve({ code, stdout, stderr }));
  });
}

// The two lines of each write that completed, in order, whichever line ends
// the C runtime writes.
const completedLines = (...counts) =>
  new RegExp(
    `^${counts.map((n) => `CompletionRoutine: Transferred: ${n} Bytes, AddrOverlapped: \\S+\\r?\\nWrite Completed\\r?\\n`).join('')}$`,
  );

module.exports = { runScript, completedLines };
