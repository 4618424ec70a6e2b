'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { addon, file } = require('./addon');

const business = new addon.Business();
const render = (...args) => business.generateWifiCommands(...args);
const SEPARATOR = '[{"type":"separator"}]';
const typeError = (message) => ({ name: 'TypeError', message });

test('fewer than four arguments: params length error', () => {
  for (const args of [[], [SEPARATOR], [SEPARATOR, '{}'], [SEPARATOR, '{}', 58], [1, 2, 3]]) {
    assert.throws(() => render(...args), typeError('params length error'), JSON.stringify(args));
  }
});

test('arguments of the wrong type: error params', () => {
  for (const args of [
    [SEPARATOR, '{}', 58, '1'],
    [SEPARATOR, '{}', '58', 1],
    [SEPARATOR, {}, 58, 1],
    [[], '{}', 58, 1],
    [SEPARATOR, '{}', 58, null],
    [SEPARATOR, '{}', 58, undefined],
    [1, 2, '3', '4'],
  ]) {
    assert.throws(() => render(...args), typeError('error params'), String(args));
  }
});

test('a separator in each dialect, 32 columns at width 58', () => {
  const line = '-'.repeat(32);
  assert.equal(render(SEPARATOR, '{}', 58, 0), line + '\n');
  assert.equal(render(SEPARATOR, '{}', 58, 1), line + '<BR>');
  assert.equal(render(SEPARATOR, '{}', 58, 2), line + '<BR>');
  assert.equal(render(SEPARATOR, '{}', 80, 2), '-'.repeat(48) + '<BR>');
});

test('numbers are read as 32-bit integers', () => {
  assert.equal(render(SEPARATOR, '{}', 58, 1.7), '-'.repeat(32) + '<BR>');
  assert.equal(render(SEPARATOR, '{}', 58.9, 0.2), '-'.repeat(32) + '\n');
  assert.equal(render(SEPARATOR, '{}', 58, NaN), '-'.repeat(32) + '\n');
  assert.equal(render(SEPARATOR, '{}', 58, 2 ** 32 + 2), '-'.repeat(32) + '<BR>');
});

test('dialect 7 writes only the minus signs of separators', () => {
  const tmpl = JSON.stringify([
    { type: 'separator' },
    { type: 'newline', elements: [{ rule: '3' }] },
    { type: 'qrcode', elements: [{ rule: 'q' }] },
    { type: 'barcode', elements: [{ rule: '123' }] },
    { type: 'text', elements: [{ rule: 'Hi' }] },
  ]);
  assert.equal(render(tmpl, '{}', 58, 7), '-'.repeat(32));
});

test('no object data or no array template: the empty string, no error', () => {
  assert.equal(render(SEPARATOR, '[]', 58, 0), '');
  assert.equal(render(SEPARATOR, '[{"a":1}]', 58, 1), '');
  assert.equal(render(SEPARATOR, 'not json', 58, 2), '');
  assert.equal(render(SEPARATOR, '{}\0junk', 58, 0), '');
  assert.equal(render(SEPARATOR + '\0junk', '{}', 58, 1), '');
  assert.equal(render('[]', '{}', 58, 0), '');
  assert.equal(render('{"type":"separator"}', '{}', 58, 0), '');
});

test('rows of columns stay on the paper', () => {
  const sp = (n) => ' '.repeat(n);
  const wide = JSON.stringify([{ type: 'text', elements: [
    { style: { width: '-1e309' } }, { style: { width: '1e7' }, rule: 'A' }, { style: { width: '0.5' }, rule: 'B'.repeat(48) }] }]);
  assert.equal(render(wide, '{}', 80, 0), 'A' + sp(1023) + '\n');
  assert.equal(render(wide, '{}', 80, 2), 'A' + sp(1023) + '<BR>');
  // The large piece prints 16 columns: 8 spaces more reach the third column.
  const largeFirst = JSON.stringify([{ type: 'text', elements: [
    { rule: 'aaaaaaaaaa', style: { width: '0.5', fontSize: 'large' } }, { rule: 'b', style: { width: '0.25' } },
    { rule: 'cccccccccc', style: { width: '0.25' } }] }]);
  assert.equal(render(largeFirst, '{}', 58, 0), `<FS>aaaaaaaa</FS>b${sp(7)}cccccccc\n<FS>aa${sp(6)}</FS>${sp(8)}cc${sp(6)}\n`);
  for (const dialect of [1, 2]) {
    assert.equal(render(largeFirst, '{}', 58, dialect), `<B>aaaaaaaa</B>b${sp(7)}cccccccc<BR><B>aa${sp(6)}</B>${sp(8)}cc${sp(6)}<BR>`);
  }
});

test('a markup text longer than a JavaScript string can hold raises error result', {
  skip: process.platform !== 'linux' && 'a child of 1.5 GB is only made on the Linux build',
}, () => {
  // 110 MB of text in a column one character wide: over 550 million
  // characters of FeiE markup, past V8's limit of about 537 million. In a
  // child, to keep its memory out of this process.
  const script = `
    const { Business } = require(process.env.ADDON);
    const tmpl = JSON.stringify([{ type: 'text', elements: [{ key: 'a', style: { width: '0.03' } }, { rule: 'b', style: { width: '0.97' } }] }]);
    try {
      console.log('rendered ' + new Business().generateWifiCommands(tmpl, JSON.stringify({ a: 'x'.repeat(110e6) }), 80, 2).length);
    } catch (e) {
      console.log(e.constructor.name + ': ' + e.message);
    }
  `;
  const run = spawnSync(process.execPath, ['-e', script], { env: { ...process.env, ADDON: file }, encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  assert.equal(run.stdout.trim(), 'TypeError: error result');
});

test('a FeiE barcode keeps its control bytes', () => {
  const out = render('[{"type":"barcode","elements":[{"rule":"12345"}]},{"type":"separator"}]', '{}', 58, 2);
  assert.equal(
    Buffer.from(out, 'latin1').toString('hex'),
    '1b61011d48321d68401d77021d6b49077b423132333435' + '2d'.repeat(32) + '3c42523e',
  );
});

test('text stays UTF-8, measured by display width', () => {
  const tmpl = '[{"type":"text","elements":[{"key":"t","style":{"textAlign":"right"}}]}]';
  assert.equal(render(tmpl, '{"t":"合计"}', 58, 1), ' '.repeat(28) + '合计<BR>');
});

test('a fifth argument changes nothing', () => {
  const tmpl = '[{"type":"qrcode","elements":[{"rule":"https://x.cn"}]}]';
  const want = render(tmpl, '{}', 58, 2);
  assert.equal(want, '<QR>https://x.cn</QR><BR>');
  for (const extra of [0, 'x', null, {}, Buffer.from([1, 2])]) assert.equal(render(tmpl, '{}', 58, 2, extra), want);
});
