'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addon } = require('./addon');

const { Business } = addon;
const KEYS = ['path', 'name', 'desc', 'service'];

const noPty =
  process.platform === 'win32'
    ? 'pseudo-terminals are a POSIX feature'
    : spawnSync('python3', ['-c', 'import pty'], { stdio: 'ignore' }).status === 0
      ? false
      : 'python3 is needed to open a pseudo-terminal';

// A pseudo-terminal standing in for a serial printer: a python3 child opens
// it, tells its terminal path, and hands back in hex what reaches it.
const READER = `
import os, select, sys, time
master, terminal = os.openpty()
print(os.ttyname(terminal), flush=True)
want = int(sys.argv[1])
got = b''
deadline = time.time() + 10
while len(got) < want and time.time() < deadline:
    ready, _, _ = select.select([master], [], [], 0.1)
    if ready:
        got += os.read(master, 65536)
time.sleep(0.2)
while select.select([master], [], [], 0)[0]:
    got += os.read(master, 65536)
print(got.hex(), flush=True)
`;

function ptyReader(expectedLength) {
  const child = spawn('python3', ['-c', READER, String(expectedLength)], { stdio: ['ignore', 'pipe', 'inherit'] });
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
    received: nextLine().then((hex) => Buffer.from(hex, 'hex')),
  };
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

test('PrintRaw to a port that does not exist returns undefined and writes nothing', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'printraw-'));
  try {
    const port = path.join(dir, 'no-such-port');
    assert.equal(new Business().PrintRaw(port, Buffer.from('receipt')), undefined);
    assert.deepEqual(fs.readdirSync(dir), []);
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

test('a rendered receipt reaches the printer byte for byte', { skip: noPty }, async (t) => {
  const b = new Business();
  const template = JSON.stringify([
    { type: 'text', elements: [{ rule: 'Table {{table}}', style: { fontSize: 'large', textAlign: 'center' } }] },
    { type: 'separator' },
    { type: 'text', elements: [{ key: 'total', style: { fontWeight: 'bold' } }] },
    { type: 'newline', elements: [{ rule: '3' }] },
  ]);
  let receipt;
  try {
    receipt = b.generateEscPosCommands(template, JSON.stringify({ table: '12', total: 'Total 9.90' }), 58);
  } catch (e) {
    if (/not implemented/.test(e.message)) return t.skip('generateEscPosCommands is not built yet');
    throw e;
  }
  const reader = ptyReader(receipt.length);
  b.PrintRaw(await reader.path, receipt);
  assert.equal((await reader.received).toString('hex'), receipt.toString('hex'));
});
