'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const { file, addon } = require('./addon');

const business = new addon.Business();
const render = (...args) => business.generateEscPosCommands(...args);
const EMPTY = '1b401d564200';
const SEPARATOR = '[{"type":"separator"}]';
// Minus signs of one separator line: the line width the call used.
const dashes = (buf) => buf.toString('latin1').split('-').length - 1;

const typeError = (message) => ({ name: 'TypeError', message });

test('fewer than three arguments: params length error', () => {
  for (const args of [[], ['[]'], ['[]', '{}'], [1, 2]]) {
    assert.throws(() => render(...args), typeError('params length error'), JSON.stringify(args));
  }
});

test('arguments 0 to 2 of the wrong type: error params', () => {
  for (const args of [
    ['[]', '{}', '58'],
    [[], '{}', 58],
    ['[]', {}, 58],
    ['[]', '{}', null],
    [undefined, '{}', 58],
    [1, 2, '3'],
  ]) {
    assert.throws(() => render(...args), typeError('error params'), String(args));
  }
});

test('an empty template and empty data give the reset and the cut', () => {
  const buf = render('[]', '{}', 58);
  assert.ok(Buffer.isBuffer(buf));
  assert.equal(buf.toString('hex'), EMPTY);
  for (const tmpl of ['{}', 'not json', '', SEPARATOR + '\0junk']) assert.equal(render(tmpl, '{}', 80).toString('hex'), EMPTY);
});

test('data that is no JSON object: error result', () => {
  for (const data of ['[]', 'not json', '', '"x"', '{"a":1', '['.repeat(1000000), '{}\0junk']) {
    assert.throws(() => render(SEPARATOR, data, 58), typeError('error result'), data.slice(0, 10));
  }
});

test('a deeply nested template renders the receipt frame', () => {
  const deep = '['.repeat(1000000) + ']'.repeat(1000000);
  assert.equal(render(deep, '{}', 58).toString('hex'), EMPTY);
  assert.equal(render('['.repeat(1000000), '{}', 58).toString('hex'), EMPTY);
});

test('only 58 (after dropping the fraction) gives the 32-column line', () => {
  for (const width of [58, 58.9, 58.2]) assert.equal(dashes(render(SEPARATOR, '{}', width)), 32, String(width));
  for (const width of [57.9, 80, 0, -58, NaN, Infinity]) {
    assert.equal(dashes(render(SEPARATOR, '{}', width)), 48, String(width));
  }
});

test('image and threshold arguments', () => {
  assert.equal(render('[]', '{}', 58, Buffer.alloc(0)).toString('hex'), EMPTY);
  assert.equal(render('[]', '{}', 58, Buffer.alloc(0), 100).toString('hex'), EMPTY);
  // The threshold is read only with exactly five arguments.
  assert.equal(render('[]', '{}', 58, Buffer.alloc(0), 'x', 'anything').toString('hex'), EMPTY);
  assert.throws(() => render('[]', '{}', 58, Buffer.alloc(0), 'x'), (e) => e instanceof Error && e.message !== 'error params');
  for (const image of [undefined, null, 'bytes', 5, {}]) {
    assert.throws(
      () => render('[]', '{}', 58, image),
      (e) => e instanceof Error && !['error params', 'error result'].includes(e.message),
      String(image),
    );
  }
});

test('each call returns a new Buffer of its own', () => {
  const one = render(SEPARATOR, '{}', 58);
  one.fill(0);
  const two = render(SEPARATOR, '{}', 58);
  assert.notEqual(one.buffer, two.buffer);
  assert.equal(dashes(two), 32);
  assert.equal(two.subarray(0, 2).toString('hex'), '1b40');
});

test('a receipt with Chinese text in a table', () => {
  const tmpl = JSON.stringify([
    { type: 'text', elements: [{ key: 'shop', style: { textAlign: 'center', fontSize: 'large' } }] },
    {
      type: 'table',
      key: 'items',
      elements: [
        { key: 'name', style: { width: '50%' } },
        { key: 'qty', style: { width: '50%', textAlign: 'right' } },
      ],
    },
  ]);
  const data = JSON.stringify({ shop: '茶', items: [{ name: '中文', qty: '2' }] });
  const piece = '1d21001b4500';
  assert.equal(
    render(tmpl, data, 58).toString('hex'),
    '1b40' + '1b61011d21111b4500' + 'b2e8' + '0a' +
      piece + 'd6d0cec4' + '20'.repeat(12) + piece + '20'.repeat(15) + '32' + '0a' + '1d564200',
  );
});

// The rows of columns of the two repros: a share far beyond the line after
// one that counts as 0 (and keeps the row together), and a line that a column
// does not reach after a double-size one.
const WIDE_SHARES = JSON.stringify([{ type: 'text', elements: [
  { style: { width: '-1e309' } }, { style: { width: '1e7' }, rule: 'A' }, { style: { width: '0.5' }, rule: 'B'.repeat(48) }] }]);
const LARGE_FIRST = JSON.stringify([{ type: 'text', elements: [
  { rule: 'aaaaaaaaaa', style: { width: '0.5', fontSize: 'large' } }, { rule: 'b', style: { width: '0.25' } },
  { rule: 'cccccccccc', style: { width: '0.25' } }] }]);

test('rows of columns stay on the paper', () => {
  const hex = (text) => Buffer.from(text, 'latin1').toString('hex');
  const sp = (n) => '20'.repeat(n);
  // No line wider than 1024 columns, however far the shares reach.
  assert.equal(render(WIDE_SHARES, '{}', 80).toString('hex'), '1b40' + '1d21001b4500' + hex('A') + sp(1023) + '0a' + '1d564200');
  // The large piece prints 16 columns: 8 more, at normal width, reach the third column.
  assert.equal(render(LARGE_FIRST, '{}', 58).toString('hex'), '1b40' +
    '1d21111b4500' + hex('aaaaaaaa') + '1d21001b4500' + hex('b') + sp(7) + '1d21001b4500' + hex('cccccccc') + '0a' +
    '1d21111b4500' + hex('aa') + sp(6) + '1d2100' + sp(8) + '1d21001b4500' + hex('cc') + sp(6) + '0a' + '1d564200');
});

test('running out of memory anywhere in a render raises error result in both methods, and the host lives on', {
  skip: process.platform !== 'linux' && 'needs prlimit',
}, async () => {
  // Each case runs in a child of its own, whose address space is limited to
  // its budget beyond what the child holds just before the call: the texts
  // and the image are made before, so that the budget is the call's alone.
  const lines = (n, element) => ({ type: 'text', elements: Array(n).fill(element) });
  const fills = { rule: '{{a}}'.repeat(4096), style: { width: '100%' } };  // four thousand times a megabyte
  // A symbol's text of 128 MB fits the budget of 224 MB as it is built
  // (128 and 64 MB at once); the encoder's copy of it does not.
  const symbol = (type) => [{ type, elements: [{ rule: '{{a}}'.repeat(128) }] }];
  const cases = [
    // [what runs out, method, template, data, budget in MB]
    // the item's bytes: a megabyte on each of four thousand lines
    ['item bytes', 'escpos', [lines(4096, { key: 'a', style: { width: '100%' } })], 'a', 256],
    // the text of an element, a column and a table cell
    ['element text', 'escpos', [{ type: 'separator' }, { type: 'text', elements: [fills] }], 'a', 256],
    ['column text', 'escpos', [{ type: 'separator' }, { type: 'text', elements: [{ ...fills, style: { width: '50%' } }, { rule: 'x', style: { width: '50%' } }] }], 'a', 256],
    ['table cell', 'escpos', [{ type: 'separator' }, { type: 'table', key: 'rows', elements: [fills] }], 'a', 256],
    // the receipt: four thousand items of a megabyte
    ['receipt', 'escpos', Array(4096).fill({ type: 'text', elements: [{ key: 'a' }] }), 'a', 256],
    ['markup', 'wifi', Array(4096).fill({ type: 'text', elements: [{ key: 'a' }] }), 'a', 256],
    ['markup element text', 'wifi', [{ type: 'separator' }, { type: 'text', elements: [fills] }], 'a', 256],
    // the parser's stacks: data nested ten million deep
    ['parse stack', 'escpos', [{ type: 'separator' }], 'deep', 256],
    ['markup parse stack', 'wifi', [{ type: 'separator' }], 'deep', 256],
    // the document's pool: twenty-five thousand arrays of a thousand numbers
    ['document pool', 'escpos', [{ type: 'separator' }], 'arrays', 256],
    ['markup document pool', 'wifi', [{ type: 'separator' }], 'arrays', 256],
    // the symbols, and the 25 MB of pixels of a 2048 x 2048 picture
    ['QR code', 'escpos', symbol('qrcode'), 'a', 224],
    ['barcode', 'escpos', symbol('barcode'), 'a', 224],
    ['closing image', 'escpos', [{ type: 'separator' }], 'image', 16],
  ];
  const script = `
    const fs = require('fs');
    const { Business } = require(process.env.ADDON);
    const b = new Business();
    const [method, tmpl, kind, budget] = JSON.parse(fs.readFileSync(0, 'utf8'));
    const a = 'x'.repeat(1 << 20);
    const text = {
      a: () => JSON.stringify({ a, rows: [{ a }] }),
      deep: () => '{"a":' + '['.repeat(1e7) + ']'.repeat(1e7) + '}',
      arrays: () => '{"a":[' + Array(2.5e4).fill('[' + '0,'.repeat(999) + '0]').join(',') + ']}',
      image: () => '{}',
    }[kind]();
    // Flat, so that the call reads it without V8 making a copy first.
    const args = [JSON.stringify(tmpl), Buffer.from(text, 'latin1').toString('latin1'), 80];
    // 16 bits a channel: six bytes a dot
    if (kind === 'image') args.push(Buffer.concat([Buffer.from('P6 2048 2048 65535\\n'), Buffer.alloc(2048 * 2048 * 6, 0x80)]));
    if (method === 'wifi') args.push(2);
    const held = Number(fs.readFileSync('/proc/self/status', 'utf8').match(/VmSize:\\s*(\\d+)/)[1]) * 1024;
    require('child_process').execFileSync('prlimit', ['--pid', String(process.pid), '--as=' + (held + budget * 2 ** 20) + ':']);
    try {
      const out = method === 'wifi' ? b.generateWifiCommands(...args) : b.generateEscPosCommands(...args);
      console.log('rendered ' + out.length + ' bytes');
    } catch (e) {
      console.log(e.constructor.name + ': ' + e.message);
    }
    console.log(b.generateEscPosCommands('[]', '{}', 58).toString('hex'));
  `;
  // Four children at a time.
  const runs = [];
  let next = 0;
  await Promise.all(Array.from({ length: 4 }, async () => {
    while (next < cases.length) {
      const [, ...run] = cases[next];
      runs[next++] = await new Promise((resolve) => {
        const child = execFile(process.execPath, ['-e', script], { env: { ...process.env, ADDON: file } },
          (error, stdout, stderr) => resolve({ error, stdout, stderr }));
        child.stdin.end(JSON.stringify(run));
      });
    }
  }));
  cases.forEach(([name], i) => {
    const { error, stdout, stderr } = runs[i];
    assert.ok(!error, `${name}: ${error && (error.signal || error.code)} ${stderr}`);
    assert.deepEqual(stdout.trim().split('\n'), ['TypeError: error result', EMPTY], name);
  });
});
