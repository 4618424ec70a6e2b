'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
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
  skip: process.platform !== 'linux' && 'needs ulimit',
}, () => {
  // Each case needs some gigabytes for a megabyte of data; the child gets a
  // gigabyte of address space beyond what a bare load of the add-on takes.
  const child = (script) => spawnSync(process.execPath, ['-e', script], { env: { ...process.env, ADDON: file }, encoding: 'utf8' });
  const bare = child(`require(process.env.ADDON);
    console.log(require('fs').readFileSync('/proc/self/status', 'utf8').match(/VmSize:\\s*(\\d+)/)[1]);`);
  assert.equal(bare.status, 0, bare.stderr);
  const limit = Number(bare.stdout) + (1 << 20);

  const lines = (n, element) => ({ type: 'text', elements: Array(n).fill(element) });
  const fills = { rule: '{{a}}'.repeat(4096), style: { width: '100%' } };  // four thousand times a megabyte
  const cases = [
    // the item's bytes: a megabyte on each of four thousand lines
    ['escpos', [lines(4096, { key: 'a', style: { width: '100%' } })]],
    // the text of an element, a column and a table cell
    ['escpos', [{ type: 'separator' }, { type: 'text', elements: [fills] }]],
    ['escpos', [{ type: 'separator' }, { type: 'text', elements: [{ ...fills, style: { width: '50%' } }, { rule: 'x', style: { width: '50%' } }] }]],
    ['escpos', [{ type: 'separator' }, { type: 'table', key: 'rows', elements: [fills] }]],
    // the receipt: four thousand items of a megabyte
    ['escpos', Array(4096).fill({ type: 'text', elements: [{ key: 'a' }] })],
    ['wifi', Array(4096).fill({ type: 'text', elements: [{ key: 'a' }] })],
    ['wifi', [{ type: 'separator' }, { type: 'text', elements: [fills] }]],
  ];
  const run = spawnSync('/bin/sh', ['-c', `ulimit -v ${limit} && exec "$0" -e "$1"`, process.execPath, `
    const { Business } = require(process.env.ADDON);
    const b = new Business();
    const a = 'x'.repeat(1 << 20);
    const data = JSON.stringify({ a, rows: [{ a }] });
    for (const [method, tmpl] of JSON.parse(require('fs').readFileSync(0, 'utf8'))) {
      try {
        const out = method === 'escpos' ? b.generateEscPosCommands(JSON.stringify(tmpl), data, 80)
                                         : b.generateWifiCommands(JSON.stringify(tmpl), data, 80, 2);
        console.log('rendered ' + out.length + ' bytes');
      } catch (e) {
        console.log(e.constructor.name + ': ' + e.message);
      }
    }
    console.log(b.generateEscPosCommands('[]', '{}', 58).toString('hex'));
  `], { input: JSON.stringify(cases), env: { ...process.env, ADDON: file }, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  assert.deepEqual(run.stdout.trim().split('\n'), [...cases.map(() => 'TypeError: error result'), EMPTY]);
});
