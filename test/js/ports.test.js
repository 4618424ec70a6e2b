'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { createHash } = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addon, file: addonFile } = require('./addon');
const { runScript, completedLines } = require('./run-script');

const { Business } = addon;
const KEYS = ['path', 'name', 'desc', 'service'];

const noPty =
  process.platform === 'win32'
    ? 'pseudo-terminals are a POSIX feature'
    : spawnSync('python3', ['-c', 'import pty'], { stdio: 'ignore' }).status === 0
      ? false
      : 'python3 is needed to open a pseudo-terminal';

// A pseudo-terminal standing in for a serial printer: a python3 child opens
// it, tells its terminal path, and hands back in hex what reaches it (or, for
// a large amount, its length and SHA-256). A paused one reads nothing until
// it is told to go.
const READER = `
import hashlib, os, select, sys, time, tty
master, terminal = os.openpty()
tty.setraw(terminal)
print(os.ttyname(terminal), flush=True)
want = int(sys.argv[1])
if sys.argv[2] == 'paused':
    select.select([sys.stdin], [], [], 20)
got = b''
deadline = time.time() + 20
while len(got) < want and time.time() < deadline:
    ready, _, _ = select.select([master], [], [], 0.1)
    if ready:
        got += os.read(master, 65536)
time.sleep(0.2)
while select.select([master], [], [], 0)[0]:
    got += os.read(master, 65536)
print(got.hex() if sys.argv[3] == 'bytes' else f'{len(got)} {hashlib.sha256(got).hexdigest()}', flush=True)
`;

function ptyReader(expectedLength, { paused = false, digest = false } = {}) {
  const args = [String(expectedLength), paused ? 'paused' : 'reading', digest ? 'digest' : 'bytes'];
  const child = spawn('python3', ['-c', READER, ...args], { stdio: ['pipe', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.setEncoding('utf8');
  const lines = [];
  const waiters = [];
  child.stdout.on('data', (chunk) => {
    out += chunk;
    let at;
    while ((at = out.indexOf('\n')) >= 0) {
      lines.push(out.slice(0, at));
      out = out.slice(at + 1);
      while (waiters.length && lines.length) waiters.shift()(lines.shift());
    }
  });
  const nextLine = () => new Promise((resolve) => (lines.length ? resolve(lines.shift()) : waiters.push(resolve)));
  return {
    path: nextLine(),
    received: nextLine().then((text) => (digest ? text : Buffer.from(text, 'hex'))),
    go: () => child.stdin.writable && child.stdin.end('go\n'),
  };
}

// A FIFO that nobody reads stands in for a printer that has stopped taking
// bytes: it is no serial line, so a job to it is given 8000 ms.
function stalledPrinter(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'printraw-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const fifo = path.join(dir, 'printer');
  assert.equal(spawnSync('mkfifo', [fifo]).status, 0);
  return fifo;
}

test('GetDeviceList checks its kind before listing anything', () => {
  const b = new Business();
  for (const kind of [undefined, null, 5, {}, ['USB'], new String('USB')]) {
    assert.throws(() => b.GetDeviceList(kind), { name: 'TypeError', message: 'error params' }, String(kind));
  }
  for (const kind of ['usb', 'Usb', 'USB ', ' COM', 'lpt', '', 'USB\0', 'PRN']) {
    assert.throws(
      () => b.GetDeviceList(kind),
      { name: 'TypeError', message: 'Wrong type, must be Usb or Ports' },
      JSON.stringify(kind),
    );
  }
});

test('GetDeviceList gives arrays of device objects, USB by default', () => {
  const b = new Business();
  assert.deepEqual(b.GetDeviceList(), b.GetDeviceList('USB'));
  for (const kind of ['USB', 'LPT', 'COM']) {
    const list = b.GetDeviceList(kind, 'ignored');
    assert.ok(Array.isArray(list), kind);
    for (const device of list) {
      assert.deepEqual(Object.keys(device), KEYS, kind);
      for (const key of KEYS) assert.equal(typeof device[key], 'string', `${kind} ${key}`);
      assert.notEqual(device.path, '', kind);
    }
  }
});

test('DisConnect returns true whatever it is given', () => {
  const b = new Business();
  for (const args of [[], [1], ['COM1', Buffer.from('x')], [null, undefined]]) {
    assert.equal(b.DisConnect(...args), true);
  }
});

test('PrintRaw checks its arguments in order', () => {
  const b = new Business();
  const buf = Buffer.from([0x1b, 0x40]);
  for (const args of [[], ['COM1'], [buf], [5]]) {
    assert.throws(() => b.PrintRaw(...args), { name: 'TypeError', message: 'params length error' });
  }
  for (const args of [
    [5, buf],
    [null, buf],
    [undefined, buf],
    [buf, buf],
    ['COM1', 'text'],
    ['COM1', undefined],
    ['COM1', [0x1b, 0x40]],
    ['COM1', new ArrayBuffer(2)],
  ]) {
    assert.throws(() => b.PrintRaw(...args), { name: 'TypeError', message: 'error params' });
  }
});

test('PrintRaw to a port that cannot be opened returns undefined and writes nothing', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'printraw-'));
  try {
    const victim = path.join(dir, 'victim');
    fs.writeFileSync(victim, 'kept');
    // A path is never cut at a NUL: that would open the file before it.
    for (const port of [path.join(dir, 'no-such-port'), `${victim}\0.suffix`]) {
      assert.equal(new Business().PrintRaw(port, Buffer.from('receipt')), undefined, JSON.stringify(port));
    }
    assert.deepEqual(fs.readdirSync(dir), ['victim']);
    assert.equal(fs.readFileSync(victim, 'utf8'), 'kept');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('PrintRaw bytes reach a serial printer unchanged', { skip: noPty }, async () => {
  const bytes = Buffer.alloc(256 + 6);
  for (let i = 0; i < 256; i++) bytes[i] = i;
  bytes.set([0x0a, 0x0a, 0x0d, 0x0a, 0x11, 0x13], 256);
  const expected = Buffer.from(bytes);

  const reader = ptyReader(bytes.length);
  assert.equal(new Business().PrintRaw(await reader.path, bytes), undefined);
  bytes.fill(0); // the module wrote its own copy
  assert.equal((await reader.received).toString('hex'), expected.toString('hex'));
});

test('two copies of a rendered receipt reach the printer one after the other', { skip: noPty }, async () => {
  const b = new Business();
  const template = JSON.stringify([
    { type: 'text', elements: [{ rule: 'Table {{table}}', style: { fontSize: 'large', textAlign: 'center' } }] },
    { type: 'separator' },
    { type: 'text', elements: [{ key: 'total', style: { fontWeight: 'bold' } }] },
    { type: 'qrcode', elements: [{ rule: 'https://example.com/r/{{table}}' }] },
  ]);
  const receipt = b.generateEscPosCommands(template, JSON.stringify({ table: '12', total: 'Total 9.90' }), 58);
  const reader = ptyReader(2 * receipt.length);
  const port = await reader.path;
  b.PrintRaw(port, receipt);
  b.PrintRaw(port, receipt);
  assert.equal((await reader.received).toString('hex'), receipt.toString('hex').repeat(2));
});

test('a script that ends right after PrintRaw still delivers every byte', { skip: noPty }, async () => {
  const megabyte = Buffer.alloc(1 << 20);
  for (let i = 0; i < megabyte.length; i++) megabyte[i] = (i * 7) % 251;
  const reader = ptyReader(megabyte.length, { digest: true });
  const run = await runScript(
    `const data = Buffer.alloc(1 << 20); for (let i = 0; i < data.length; i++) data[i] = (i * 7) % 251;
     new Business().PrintRaw(port, data);`,
    await reader.path,
  );
  assert.equal(run.code, 0);
  assert.match(run.stdout, completedLines(megabyte.length));
  assert.equal(await reader.received, `${megabyte.length} ${createHash('sha256').update(megabyte).digest('hex')}`);
});

test('a printer that takes nothing ends in the timeout line, and the script can end', { skip: noPty }, async (t) => {
  const run = await runScript('new Business().PrintRaw(port, Buffer.alloc(128 * 1024, 0x41));', stalledPrinter(t));
  assert.equal(run.code, 0);
  assert.match(
    run.stdout,
    /^Timeout waiting for write to complete!\r?\nCompletionRoutine: Unable to write to file! Error: 995, AddrOverlapped: \S+\r?\n$/,
  );
});

test('process.exit() right after PrintRaw does not wait for the job', { skip: noPty }, async (t) => {
  const run = await runScript('new Business().PrintRaw(port, Buffer.alloc(128 * 1024)); process.exit(3);', stalledPrinter(t));
  assert.equal(run.code, 3);
  assert.equal(run.stdout, '', 'the job had ended before the process');
});

// Writer threads still opening ports while exit() tears down the process.
const noDevNull = process.platform === 'win32' && '/dev/null is a POSIX device';
test('process.exit() while many writers are busy exits at once, quietly', { skip: noDevNull }, async () => {
  const run = await runScript(
    `const b = new Business(), receipt = Buffer.from('receipt');
     for (let job = 0; job < 3000; job++)
       for (let slashes = 1; slashes <= 16; slashes++) b.PrintRaw('/dev' + '/'.repeat(slashes) + 'null', receipt);
     process.exit(7);`,
    null,
  );
  assert.equal(run.code, 7);
  assert.equal(run.stderr, '');
});

test('a job begun in a worker that ends still completes', { skip: noPty }, async (t) => {
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const { Business } = require(workerData.addon);
    new Business().PrintRaw(workerData.port, Buffer.alloc(256 * 1024, 0x5a));
    parentPort.postMessage('printed');
    if (workerData.ending === 'exit') process.exit(0);
  `;
  for (const ending of ['returns', 'exit', 'terminate']) {
    const reader = ptyReader(256 * 1024, { paused: true });
    t.after(reader.go);
    const worker = new Worker(source, { eval: true, workerData: { addon: addonFile, port: await reader.path, ending } });
    const exited = new Promise((resolve) => worker.once('exit', resolve));
    const printed = new Promise((resolve) => worker.once('message', resolve));
    await (ending === 'exit' ? exited : printed);
    if (ending === 'terminate') await worker.terminate();
    if (ending === 'returns') {
      // Its job holds it, as a pending file write would.
      const early = await Promise.race([exited.then(() => true), new Promise((r) => setTimeout(r, 300, false))]);
      assert.equal(early, false, 'the worker ended with its job pending');
    }
    if (ending !== 'returns') await exited;
    reader.go();
    assert.ok((await reader.received).equals(Buffer.alloc(256 * 1024, 0x5a)), ending);
    await exited;
  }
});

test('diagnostic lines of parallel jobs never break into each other', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'printraw-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const run = await runScript(
    `const fs = require('fs'), path = require('path'), b = new Business();
     for (let i = 0; i < 40; i++) {
       const file = path.join(port, 'p' + i);
       fs.writeFileSync(file, '');
       for (let job = 0; job < 5; job++) b.PrintRaw(file, Buffer.alloc(10, job));
     }`,
    dir,
  );
  assert.equal(run.code, 0);
  const lines = run.stdout.split(/\r?\n/);
  assert.equal(lines.pop(), '');
  for (const line of lines) {
    assert.match(line, /^(CompletionRoutine: Transferred: 10 Bytes, AddrOverlapped: \S+|Write Completed)$/);
  }
  assert.equal(lines.length, 2 * 40 * 5);
});
