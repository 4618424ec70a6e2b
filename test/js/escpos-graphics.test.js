'use strict';
// The closing image through generateEscPosCommands, and the bundled sample
// receipt's barcode, QR code and logo read back from its raster commands.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { addon } = require('./addon');

const business = new addon.Business();
const render = (...args) => business.generateEscPosCommands(...args);
const NEWLINE = '[{"type":"newline","elements":[{"rule":"1"}]}]';
const RASTER = '1b33001d763000';

const ppm = (width, height, rgb) =>
  Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`, 'latin1'), Buffer.from(rgb)]);
// Two pixels, grey 149 and grey 150.
const GREYS = ppm(2, 1, [149, 149, 149, 150, 150, 150]);
const WHITE = ppm(1, 1, [255, 255, 255]);
// The 1 x 1 raster command of one byte of dots, centred.
const closing = (dots) => `1b6101${RASTER}01000100${dots}1b32`;
const receipt = (image) => `1b401b6401${image}1d564200`;

test('closing image: bytes, threshold and argument count', () => {
  const cases = [
    ['four arguments: threshold 150', [GREYS], closing('80')],
    ['threshold 148', [GREYS, 148], closing('00')],
    ['threshold 149', [GREYS, 149], closing('80')],
    ['threshold 151: both black', [GREYS, 151], closing('c0')],
    ['white at 255', [WHITE, 255], closing('00')],
    ['white at 256', [WHITE, 256], closing('80')],
    ['threshold 0', [ppm(1, 1, [0, 0, 0]), 0], closing('00')],
    ['threshold as a fraction', [WHITE, 256.7], closing('80')],
    ['six arguments: the threshold stays 150', [WHITE, 256, 'ignored'], closing('00')],
    ['bytes that are no image', [Buffer.from('not an image')], `1b6101${RASTER}000000001b32`],
    ['an empty Buffer: no image', [Buffer.alloc(0), 256], ''],
  ];
  for (const [name, args, image] of cases) {
    assert.equal(render(NEWLINE, '{}', 58, ...args).toString('hex'), receipt(image), name);
  }
});

test('closing image read in place from a view into a larger block', () => {
  const block = Buffer.concat([Buffer.from('PNG junk before'), WHITE, Buffer.from('after')]);
  const view = block.subarray(15, 15 + WHITE.length);
  assert.equal(render(NEWLINE, '{}', 58, view, 256).toString('hex'), receipt(closing('80')));
});

// The raster commands of a receipt, in order, each with the alignment that
// precedes it.
function rasters(bytes) {
  const found = [];
  const marker = Buffer.from(RASTER, 'hex');
  let at = bytes.indexOf(marker);
  while (at >= 0) {
    const bpr = bytes[at + 7] + 256 * bytes[at + 8];
    const height = bytes[at + 9] + 256 * bytes[at + 10];
    const end = at + 11 + bpr * height;
    assert.equal(bytes.subarray(end, end + 2).toString('hex'), '1b32');
    const align = bytes.subarray(at - 3, at).toString('hex');
    found.push({ align, bpr, height, rows: bytes.subarray(at + 11, end), end: end + 2 });
    at = bytes.indexOf(marker, end + 2);
  }
  return found;
}

// A raster as a PBM image (its rows are already PBM's packed rows), with
// white paper around it.
function pbm({ bpr, height, rows }) {
  const pad = 4;
  const margin = 32;
  const width = bpr + 2 * pad;
  const parts = [Buffer.from(`P4\n${width * 8} ${height + 2 * margin}\n`, 'latin1'), Buffer.alloc(width * margin)];
  for (let y = 0; y < height; y++) {
    parts.push(Buffer.alloc(pad), rows.subarray(y * bpr, (y + 1) * bpr), Buffer.alloc(pad));
  }
  parts.push(Buffer.alloc(width * margin));
  return Buffer.concat(parts);
}

function zbar(raster, name) {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'receipt-')), `${name}.pbm`);
  fs.writeFileSync(file, pbm(raster));
  const run = spawnSync('zbarimg', ['--raw', '-q', '-Sbinary', file], { encoding: 'latin1' });
  fs.rmSync(path.dirname(file), { recursive: true });
  assert.ok(!run.error, `zbarimg: ${run.error}`);
  return Buffer.from(run.stdout.replace(/\n$/, ''), 'latin1').toString('utf8');
}

const examples = path.join(__dirname, '..', '..', 'examples');
const sample = {
  template: fs.readFileSync(path.join(examples, 'receipt-template.json'), 'utf8'),
  data: fs.readFileSync(path.join(examples, 'receipt-data.json'), 'utf8'),
  logo: fs.readFileSync(path.join(examples, 'logo.png')),
};
const data = JSON.parse(sample.data);

const noZbar = process.platform === 'win32' && 'zbarimg runs on the Linux build';
test('the sample receipt: barcode, QR code and logo read back', { skip: noZbar }, () => {
  for (const width of [58, 80]) {
    const bytes = render(sample.template, sample.data, width, sample.logo);
    const [barcode, qr, logo, ...more] = rasters(bytes);
    assert.equal(more.length, 0, 'three raster commands');
    for (const r of [barcode, qr, logo]) assert.equal(r.align, '1b6101');

    assert.equal(barcode.height, 60);
    assert.equal(zbar(barcode, 'barcode'), data.order.no);
    assert.equal(Math.ceil(qr.height / 8), qr.bpr, 'a square QR code');
    assert.equal(zbar(qr, 'qrcode'), data.receiptUrl);

    // The logo, 160 x 80, closes the receipt right before the cut.
    assert.deepEqual([logo.bpr, logo.height], [20, 80]);
    assert.equal(bytes.subarray(logo.end).toString('hex'), '1d564200');
  }
});

test('the sample logo under its threshold', () => {
  // Its grey band (level 200, rows 74 to 76 from dot 10 to 149) prints only
  // above that level; the black cup prints at any threshold above 0.
  const band = (threshold) => {
    const args = threshold === undefined ? [] : [threshold];
    const logo = rasters(render(sample.template, sample.data, 58, sample.logo, ...args))[2];
    return logo.rows.subarray(75 * 20, 76 * 20).toString('hex');
  };
  const white = '00'.repeat(20);
  const black = '003f' + 'ff'.repeat(16) + 'fc00';
  assert.equal(band(), white);
  assert.equal(band(200), white);
  assert.equal(band(201), black);
});
