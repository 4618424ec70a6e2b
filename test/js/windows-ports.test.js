'use strict';
// Raw writes and device lists of the Windows module, run inside Windows
// node.exe. Under Wine, scripts/wine-node.sh maps COM9 to a Linux
// pseudo-terminal whose bytes it collects in BUSINESS_WINE_COM9_CAPTURE, COM8
// to one read at 960 bytes a second, collected in BUSINESS_WINE_COM8_CAPTURE,
// and LPT1 to the file BUSINESS_WINE_LPT1_FILE.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addon } = require('./addon');
const { runScript, completedLines } = require('./run-script');

const { Business } = addon;
const com9Capture = process.env.BUSINESS_WINE_COM9_CAPTURE;
const com8Capture = process.env.BUSINESS_WINE_COM8_CAPTURE;
const lpt1File = process.env.BUSINESS_WINE_LPT1_FILE;
const underWine = Boolean(com9Capture);

// Why the tests of a method cannot run here, or false. A method still
// throwing its placeholder error turns its tests off; the probe arguments
// are refused before any port is touched once the method exists.
function skipReason(method, probeArgs) {
  if (process.platform !== 'win32') return 'Windows only';
  try {
    new Business()[method](...probeArgs);
  } catch (e) {
    if (/not implemented/.test(e.message)) return 'port methods not built yet';
  }
  return false;
}

const printRawSkip = skipReason('PrintRaw', []);
const fixturesSkip =
  printRawSkip || (!underWine && "needs the Wine runner's COM9 and LPT1 fixtures");
const deviceListSkip = skipReason('GetDeviceList', [42]);

// Reset, a line of text, every byte value, partial cut.
const RECEIPT_HEX =
  '1b40' +
  '52656365697074204e6f2e20310a0d' +
  Array.from({ length: 256 }, (_, i) => i.toString(16).padStart(2, '0')).join('') +
  '1d564200';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The bytes that arrive in file after offset from: waits until count bytes
// are there (or `limit` ms pass), then a little longer to catch any extra ones.
async function arrived(file, from, count, limit = 5000) {
  const deadline = Date.now() + limit;
  while (fs.statSync(file).size - from < count && Date.now() < deadline) await sleep(20);
  await sleep(200);
  return fs.readFileSync(file).subarray(from).toString('hex');
}

const withFixtures = { skip: fixturesSkip };

test('PrintRaw to COM9: the bytes reach the serial line unchanged', withFixtures, async () => {
  const from = fs.statSync(com9Capture).size;
  const data = Buffer.from(RECEIPT_HEX, 'hex');
  assert.equal(new Business().PrintRaw('COM9', data), undefined);
  // The writer works on its own copy.
  data.fill(0);
  assert.equal(await arrived(com9Capture, from, RECEIPT_HEX.length / 2), RECEIPT_HEX);
});

// The customer's and the kitchen's copy of the sample receipt (barcode, QR
// code, logo), printed at once: receipt, then receipt.
test('two receipts back to back to COM9 arrive whole, one after the other', withFixtures, async () => {
  const examples = path.join(__dirname, '..', '..', 'examples');
  const receipt = new Business().generateEscPosCommands(
    fs.readFileSync(path.join(examples, 'receipt-template.json'), 'utf8'),
    fs.readFileSync(path.join(examples, 'receipt-data.json'), 'utf8'),
    80,
    fs.readFileSync(path.join(examples, 'logo.png')),
  );
  const from = fs.statSync(com9Capture).size;
  const b = new Business();
  b.PrintRaw('COM9', receipt);
  b.PrintRaw('COM9', receipt);
  assert.equal(await arrived(com9Capture, from, 2 * receipt.length), receipt.toString('hex').repeat(2));
});

test('a script that ends right after PrintRaw to COM9 still delivers every byte', withFixtures, async () => {
  const from = fs.statSync(com9Capture).size;
  const run = await runScript("new Business().PrintRaw(port, Buffer.alloc(1 << 20, 0x5a));", 'COM9');
  assert.equal(run.code, 0);
  assert.match(run.stdout, completedLines(1 << 20));
  const got = await arrived(com9Capture, from, 1 << 20);
  assert.ok(got === '5a'.repeat(1 << 20), `${got.length / 2} bytes arrived`);
});

// A printer on a 9600-baud line is still printing a receipt whose write has
// completed (its bytes wait in the line's buffer) when the next job comes,
// after the writer of the first has ended: that job must not purge them.
test('a job to COM8 shortly after a completed one leaves that one whole', withFixtures, async () => {
  const first = Buffer.from(Array.from({ length: 6000 }, (_, i) => 0x20 + (i % 95)));
  const from = fs.statSync(com8Capture).size;
  const run = await runScript(
    `new Business().PrintRaw(port, Buffer.from('${first.toString('hex')}', 'hex'));
     setTimeout(() => new Business().PrintRaw(port, Buffer.alloc(100, 0x5a)), 1500);`,
    'COM8',
  );
  assert.equal(run.code, 0);
  assert.match(run.stdout, completedLines(6000, 100));
  const got = await arrived(com8Capture, from, 6100, 20000);
  assert.ok(got === first.toString('hex') + '5a'.repeat(100), `${got.length / 2} bytes arrived`);
});

test('PrintRaw to LPT1 writes the bytes to what the port leads to', withFixtures, async () => {
  fs.writeFileSync(lpt1File, '');
  new Business().PrintRaw('LPT1', Buffer.from(RECEIPT_HEX, 'hex'));
  assert.equal(await arrived(lpt1File, 0, RECEIPT_HEX.length / 2), RECEIPT_HEX);
});

test('PrintRaw to a file path writes the bytes into it', { skip: printRawSkip }, async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'business-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'receipt.bin');
  fs.writeFileSync(file, '');
  new Business().PrintRaw(file, Buffer.from(RECEIPT_HEX, 'hex'));
  assert.equal(await arrived(file, 0, RECEIPT_HEX.length / 2), RECEIPT_HEX);

  // A port that cannot be opened goes unreported, and nothing is created.
  const missing = path.join(dir, 'missing.bin');
  assert.equal(new Business().PrintRaw(missing, Buffer.from('1b40', 'hex')), undefined);
  await sleep(200);
  assert.equal(fs.existsSync(missing), false);
});

test('GetDeviceList gives an Array of device objects per kind', { skip: deviceListSkip }, () => {
  const b = new Business();
  for (const args of [[], ['USB'], ['LPT'], ['COM']]) {
    const list = b.GetDeviceList(...args);
    assert.ok(Array.isArray(list), String(args));
    // Wine's SetupAPI enumerates no devices; a real machine lists its own.
    if (underWine) assert.deepEqual(list, [], String(args));
    for (const device of list) {
      assert.deepEqual(Object.keys(device), ['path', 'name', 'desc', 'service']);
      for (const value of Object.values(device)) assert.equal(typeof value, 'string');
    }
  }
});
