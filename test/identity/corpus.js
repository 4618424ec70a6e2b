'use strict';
// The identity corpus: a fixed list of calls of the Business class, from a
// seeded generator, that the Linux and the Windows module must answer alike.
// Written once to a file (node corpus.js OUT) that both builds then run, so
// that nothing of the generator (zlib's output, say) can differ between the
// two nodes.
//
// A call is { d: description, m: method, a: [encoded arguments] }; see
// run.js for the encoding and the special methods.
const fs = require('node:fs');
const images = require('./images');

const SEED = 0x5eed1d;

function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const random = mulberry32(SEED);
const int = (n) => Math.floor(random() * n);
const pick = (list) => list[int(list.length)];
const chance = (p) => random() < p;

// Argument encoding (decoded by run.js).
const S = (v) => ({ t: 's', v });
const N = (v) => ({ t: 'n', v: Object.is(v, -0) ? '-0' : String(v) });
const B = (buf) => ({ t: 'b', v: Buffer.from(buf).toString('base64') });
const U = { t: 'u' };
const J = (v) => ({ t: 'j', v });

const calls = [];
const add = (d, m, a) => calls.push({ d, m, a });

// Each template in ESC/POS and in every markup dialect.
function everyRenderer(d, template, data, width = 58) {
  add(`${d} / escpos ${width}`, 'generateEscPosCommands', [S(template), S(data), N(width)]);
  for (const dialect of [0, 1, 2, 3]) {
    add(`${d} / markup ${dialect} ${width}`, 'generateWifiCommands', [S(template), S(data), N(width), N(dialect)]);
  }
}

// ---- width shares ----

const ISSUE_WIDTHS = [
  '0x10', '0x1p-1', '0X.8', '0x10%', '0x0.8p1', 'inf', 'INF', 'Infinity', '+inf', 'iNf', 'inf%', '-inf', 'nan',
  'NAN', '-nan', 'nan(123)', 'nanq', 'nan%',
];
const MORE_WIDTHS = [
  '50%', '100%', '0.25', '1', '150%', '-20%', ' 30%', '12.5%%', '%', 'abc', '1/3', '', '0.5', '.5', '5.', '.', '-',
  '+', '+-1', '--1', '-0', '-0%', '0', '00.50', '0x', '0x%', '0xg', '0x.', '0x.p1', '0x1p', '0x1P+1', '0x1p-0',
  '0X1.8P-1', '0x.8p+0%', '0x0.0000000000000000000008p80', '0x1.fffffffffffff8p-1', '0x1.00000000000008p0',
  '0x1.000000000000080000000001p0', '0x1p-1074', '0x1p-1075', '0x1p1024', '-0x.4', '0x1p99999999999999999999',
  '0x1p-99999999999999999999', 'infinity', 'INFINITY%', 'infinit', 'infinityx', 'in', 'nan(', 'nan()', 'nan(abc_1)',
  'nan(a-b)', 'nan(()', 'na', '-nan(x)%', ' \t\n\v\f\r0.5', '\u00a00.5', '\u30000.5', '\u20280.5', '0.5e', '0.5e+',
  '0.5e-', '5e-1', '5E-1%', '50e0%', '0.05e1', '1e1e1', '1e400', '-1e400', '1e-400', '4.9e-324', '2.4703282292062327e-324',
  '2.4703282292062328e-324', '2.2250738585072011e-308', '1.7976931348623157e308', '1.7976931348623159e308',
  '0.1000000000000000055511151231257827', '0.50000000000000011102230246251565404236316680908203125',
  '0.50000000000000011102230246251565404236316680908203124', '0.50000000000000011102230246251565404236316680908203126',
  '0.' + '3'.repeat(400), '1'.repeat(400), '0'.repeat(1000) + '5', '0.' + '0'.repeat(1000) + '5', '0.5' + '0'.repeat(1000) + '1',
  '9'.repeat(320), '0.' + '9'.repeat(40), '33.333333333333333333333%', '66.66666666666666666666667%', '1e-5', '1e+0',
  '\u0665', '\uff15\uff10%', '0,5', '1_000', '0b1', '0o7', '50 %', '5 0%', '%50', '50%%', '\u00bd', '3\u00000.5',
  '1.5\u0000', '0.5\ud83d\ude00', 'e5', 'x0.5', '0.5x', '25%x', '1.', '0.9999999999999999', '0.99999999999999999',
  '1.0000000000000002', '0.49999999999999994', '0.3', '0.7', '0.6', '0.4', '0.33', '0.34', '0.125', '0.875',
];

function randomDecimal() {
  let s = String(int(3));
  if (chance(0.8)) s += '.' + Array.from({ length: 1 + int(chance(0.2) ? 40 : 6) }, () => int(10)).join('');
  if (chance(0.2)) s += pick(['e', 'E']) + pick(['', '+', '-']) + int(chance(0.8) ? 3 : 400);
  return s;
}
function randomHex() {
  const hex = () => Array.from({ length: int(chance(0.2) ? 20 : 4) }, () => '0123456789abcdefABCDEF'[int(22)]).join('');
  let s = pick(['0x', '0X']) + hex();
  if (chance(0.6)) s += '.' + hex();
  if (chance(0.5)) s += pick(['p', 'P']) + pick(['', '+', '-']) + int(chance(0.8) ? 8 : 1100);
  return s;
}
function randomWidth() {
  let s = pick(['', '', '', ' ', '\t', '\n ', '\v', '\u00a0']);
  s += pick(['', '', '', '+', '-']);
  s += pick([randomDecimal, randomDecimal, randomDecimal, randomHex, () => pick(['inf', 'Inf', 'INFINITY', 'nan', 'NaN(7)', 'infinit'])])();
  if (chance(0.5)) s += '%';
  if (chance(0.2)) s += pick(['%', 'x', ' ', '.5', 'e3', 'p2', '(', ')']);
  return s;
}

const widths = [...ISSUE_WIDTHS, ...MORE_WIDTHS];
for (let i = 0; i < 60; i++) widths.push(randomWidth());

const widthTemplate = (...shares) =>
  JSON.stringify([{ type: 'text', elements: shares.map((w, i) => ({ rule: 'ABCDEFG'[i], style: { width: w } })) }]);
widths.forEach((w, i) => {
  const label = `width ${i} ${JSON.stringify(w).slice(0, 40)}`;
  everyRenderer(`${label} first`, widthTemplate(w, '0'), '{}');
  add(`${label} second / escpos 80`, 'generateEscPosCommands', [S(widthTemplate('30%', w, '20%')), S('{}'), N(80)]);
  add(`${label} second / markup 1 80`, 'generateWifiCommands', [S(widthTemplate('30%', w, '20%')), S('{}'), N(80), N(1)]);
});
// A table whose header and rows take their columns from the shares.
for (let i = 0; i < 40; i++) {
  const a = pick(widths), b = pick(widths);
  const template = JSON.stringify([{
    type: 'table', key: 'rows', separator: chance(0.5),
    headers: [{ rule: 'Name', style: { width: a } }, { rule: 'Qty', style: { width: b } }],
    elements: [{ key: 'n', style: { width: a } }, { key: 'q', style: { width: b } }],
  }]);
  const data = JSON.stringify({ rows: [{ n: '奶茶 Milk tea', q: '2' }, { n: 'Cake', q: '10' }] });
  add(`width table ${i} ${JSON.stringify([a, b]).slice(0, 40)} / escpos`, 'generateEscPosCommands', [S(template), S(data), N(58)]);
  add(`width table ${i} / markup ${i % 3}`, 'generateWifiCommands', [S(template), S(data), N(58), N(i % 3)]);
}

// ---- newline counts ----

const NEWLINE_RULES = [
  '0', '1', '3', '255', '256', '300', '-1', '-255', '-256', '2147483647', '2147483648', '-2147483648',
  '-2147483649', '4294967295', '4294967296', '4294967297', '-4294967296', '-4294967297', '9223372036854775807',
  '9223372036854775808', '-9223372036854775808', '-9223372036854775809', '18446744073709551616', '9'.repeat(50),
  '-' + '9'.repeat(50), '0'.repeat(100) + '3', '+3', '++3', '+-3', '-+3', ' 3', '\t3', '\n\v\f\r 3', '\u00a03',
  '3 ', '3x', '2 lines', '0x10', '1e3', '3.9', '-0', '', 'x', ' ', '-', '+', '\u0663', '\uff13', '3\u00004',
  '2147483648 ', ' -2147483649x', '{{n}}', '<<newline>>',
];
NEWLINE_RULES.forEach((rule, i) => {
  const template = JSON.stringify([{ type: 'newline', elements: [{ rule }] }, { type: 'text', elements: [{ rule: 'end' }] }]);
  everyRenderer(`newline ${i} ${JSON.stringify(rule).slice(0, 40)}`, template, '{"n":"7"}');
});

// ---- random receipts ----

const TEXTS = [
  'Tea', 'Total', '合计', '奶茶（大杯）', '欢迎光临', 'Ｆｕｌｌｗｉｄｔｈ', '😀', '👨‍👩‍👧', 'a😀b', 'x\u0000y', '\u0000',
  'é', 'e\u0301', '\ue000', '\ue864', '\uffff', '€', '¥12.50', '½', 'Ω', '—', '“quoted”',
  'tab\there', 'new\nline', 'back\\slash', '{{', '}}', '{{x}}', '<<separator>>', '<<newline>>', '<BR>', '<QR>x</QR>',
  'a'.repeat(100), '中'.repeat(40), 'x中'.repeat(30), ' ', '', '12345678901234567890', '[FNC1]0104012345012345',
  '한국어', 'ไทย', 'العربية', '\u3000', '¤', '\u0080', '\u00ff', '\u07ff', '\u0800',
];
const STYLE_VALUES = {
  fontSize: ['large', 'large-w', 'large-h', 'LARGE-W', 'small', '', 5],
  textAlign: ['center', 'right', 'left', 'Center', '', null],
  fontWeight: ['bold', 'normal', 'BOLD', ''],
};
const KEYS = ['name', 'price', 'qty', 'note', 'shop', 'missing', 'num', 'obj', ''];

function randomStyle() {
  const style = {};
  if (chance(0.7)) style.width = chance(0.7) ? pick(['50%', '25%', '33.3%', '100%', '60%', '40%', '20%', '75%', '0.5']) : pick(widths);
  for (const [k, values] of Object.entries(STYLE_VALUES)) if (chance(0.4)) style[k] = pick(values);
  if (chance(0.1)) style.top = pick([5, -1, 1.5, '5']);
  return style;
}
function randomElement() {
  const el = {};
  if (chance(0.5)) el.key = pick(KEYS);
  if (chance(0.7)) {
    el.rule = chance(0.15) ? pick(['<<separator>>', '<<newline>>']) : pick([
      () => pick(TEXTS), () => `{{${pick(KEYS)}}}`, () => `${pick(TEXTS)} {{${pick(KEYS)}}} x{{${pick(KEYS)}}}`,
      () => `{{${pick(KEYS)}`, () => '{{}}', () => `{{ ${pick(KEYS)} }}`,
    ])();
  }
  if (chance(0.8)) el.style = randomStyle();
  return el;
}
function randomItem() {
  const type = pick(['text', 'text', 'text', 'table', 'separator', 'newline', 'barcode', 'qrcode', 'Text', 7]);
  const item = { type };
  if (chance(0.3)) item.key = pick(['shop', 'obj', 'rows', 'missing', 5]);
  const count = pick([1, 1, 2, 2, 3, 4, 5]);
  if (type === 'barcode' || type === 'qrcode') {
    item.elements = [{ rule: pick(['12345', '0123456789', 'ABC-123', '[FNC1]0104012345012345', 'http://x.cn/a?b=1', '中文', 'a😀', '', '{{num}}', 'x'.repeat(80)]), style: randomStyle() }];
    if (chance(0.3)) item.elements = [{ key: pick(KEYS) }];
  } else if (type === 'newline') {
    item.elements = [{ rule: pick(NEWLINE_RULES) }];
  } else if (type !== 'separator' || chance(0.2)) {
    item.elements = Array.from({ length: count }, randomElement);
  }
  if (type === 'table') {
    item.key = pick(['rows', 'rows', 'missing', 'shop']);
    if (chance(0.7)) item.headers = chance(0.9) ? Array.from({ length: count }, randomElement) : pick([{}, 'x', []]);
    if (chance(0.5)) item.separator = pick([true, false, 1, 'yes']);
  }
  if (chance(0.02)) item.elements = pick([{}, 'x', 5, null]);
  return item;
}
function randomData() {
  const value = () => (chance(0.85) ? pick(TEXTS) : pick([5, null, true, [], {}]));
  const row = () => Object.fromEntries(KEYS.filter(() => chance(0.7)).map((k) => [k, value()]));
  const data = row();
  data.shop = row();
  data.obj = { name: pick(TEXTS), price: pick(TEXTS) };
  data.num = pick(['12345', '', '😀', 'ABC']);
  data.rows = Array.from({ length: int(4) }, row);
  if (chance(0.1)) data.rows.push(5, 'x', null);
  return data;
}

const PAPER = [58, 58, 58, 80, 80, 0, -58, 57, 59, 76, 2147483648 + 58, 58.9, -0, NaN, Infinity];
for (let i = 0; i < 320; i++) {
  const template = JSON.stringify(Array.from({ length: 1 + int(7) }, randomItem));
  const data = JSON.stringify(randomData());
  everyRenderer(`receipt ${i}`, template, data, pick(PAPER));
}

// The JSON text itself: escapes, NULs, bad documents.
const JSON_TEXTS = [
  ['[{"type":"text","elements":[{"rule":"a\\u0000b"}]}]', '{}'],
  ['[{"type":"text","elements":[{"key":"k"}]}]', '{"k":"x\\u0000y"}'],
  ['[{"type":"text","elements":[{"key":"k"}]}]\u0000junk', '{"k":"x"}'],
  ['[{"type":"text","elements":[{"key":"k"}]}]', '{"k":"x"}\u0000'],
  ['[{"type":"text","elements":[{"rule":"\\ud83d\\ude00 \\ud800 \\udfff"}]}]', '{}'],
  // Lone surrogates in the JavaScript strings themselves, not as JSON escapes.
  ['[{"type":"text","elements":[{"rule":"a\ud800b"},{"key":"k"}]}]', '{"k":"\udc00x\ud83d"}'],
  ['[{"type":"text","elements":[{"rule":"{{a}}","key":"k"}]}]', '{"k":{"a":"\\u4e2d\\u6587"}}'],
  ['[', '{}'], ['[]', '['], ['[]', '[]'], ['[]', ''], ['{}', '{}'], ['5', '{}'], ['[1,null,"x",[]]', '{}'],
  ['[{"type":"separator"}]', '{"a":1,"a":2}'], ['[{"type":"text","elements":[{"key":"a"}]}]', '{"a":"first","a":"second"}'],
  ['[{"type":"separator"}] ', ' {} '], ['[{"type":"separator"}]x', '{}'], ['\ufeff[]', '{}'],
  [JSON.stringify([{ type: 'text', elements: [{ rule: 'deep' }] }]), JSON.stringify({ d: JSON.parse('['.repeat(300) + ']'.repeat(300)) })],
  ['['.repeat(200) + ']'.repeat(200), '{}'],
];
JSON_TEXTS.forEach(([template, data], i) => everyRenderer(`json text ${i}`, template, data));

// ---- closing images ----

const picture = (w, h) => (x, y) => {
  const r = (x * 255) / Math.max(1, w - 1);
  const g = (y * 255) / Math.max(1, h - 1);
  const b = ((x ^ y) & 8) ? 200 : 30;
  const a = (x + y) % 3 ? 255 : 0;
  return [Math.round(r), Math.round(g), b, a];
};
const rgb = (w, h) => (x, y) => picture(w, h)(x, y).slice(0, 3);
const IMAGES = [];
const image = (d, buf) => IMAGES.push({ d, buf });
{
  const p = picture(37, 21);
  image('png rgb8', images.png(37, 21, { colourType: 2, sample: rgb(37, 21) }));
  image('png rgba8', images.png(37, 21, { colourType: 6, sample: p }));
  image('png grey8', images.png(37, 21, { colourType: 0, sample: (x, y) => [(x * 7 + y * 5) & 255] }));
  image('png grey1', images.png(37, 21, { colourType: 0, depth: 1, sample: (x, y) => [(x + y) & 1] }));
  image('png grey4', images.png(37, 21, { colourType: 0, depth: 4, sample: (x, y) => [(x + y) & 15] }));
  image('png grey16', images.png(37, 21, { colourType: 0, depth: 16, sample: (x, y) => [(x * 1771 + y * 911) & 65535] }));
  image('png rgb16', images.png(17, 9, { colourType: 2, depth: 16, sample: (x, y) => [x * 3000, y * 7000, 65535 - x * 100] }));
  image('png grey+alpha', images.png(37, 21, { colourType: 4, sample: (x, y) => [(x * 9) & 255, (y * 40) & 255] }));
  const pal = Array.from({ length: 4 }, (_, i) => [i * 80, 255 - i * 60, (i * 120) & 255]);
  image('png palette2', images.png(37, 21, { colourType: 3, depth: 2, sample: (x, y) => [(x >> 2 ^ y >> 2) & 3], palette: pal, trns: [255, 0] }));
  image('png palette8', images.png(40, 24, { colourType: 3, sample: (x, y) => [(x + y * 3) % 4], palette: pal }));
  image('png interlaced', images.png(37, 21, { colourType: 2, sample: rgb(37, 21), interlace: true }));
  image('png 1x1', images.png(1, 1, { colourType: 0, sample: () => [100] }));
  image('png 300 wide', images.png(300, 5, { colourType: 0, sample: (x) => [(x * 13) & 255], filterOf: () => 4 }));

  image('jpeg grey', images.jpeg(37, 21, p, { colour: false }));
  image('jpeg colour 4:4:4', images.jpeg(37, 21, p));
  image('jpeg colour 4:2:0', images.jpeg(37, 21, p, { sampling: [2, 2] }));
  image('jpeg colour 4:2:2 restarts', images.jpeg(40, 17, p, { sampling: [2, 1], restart: 2 }));
  image('jpeg coarse', images.jpeg(24, 24, p, { quality: 8 }));

  image('bmp 24', images.bmp(37, 21, p));
  image('bmp 32', images.bmp(37, 21, p, { bits: 32 }));
  image('bmp 16 bitfields', images.bmp(37, 21, p, { bits: 16 }));
  image('bmp 8 top-down', images.bmp(37, 21, p, { bits: 8, topDown: true }));
  image('bmp 4', images.bmp(37, 21, p, { bits: 4 }));
  image('bmp 1', images.bmp(37, 21, p, { bits: 1 }));

  image('tga 24', images.tga(37, 21, p));
  image('tga 32 top-left', images.tga(37, 21, p, { bits: 32, topLeft: true }));
  image('tga grey', images.tga(37, 21, p, { type: 3 }));
  image('tga rle', images.tga(37, 21, (x, y) => [x < 20 ? 0 : 255, y < 10 ? 40 : 220, 90, 255], { type: 10 }));
  image('tga colour-mapped', images.tga(37, 21, p, { type: 1 }));

  image('gif', images.gif(37, 21, p));
  image('gif interlaced', images.gif(37, 21, p, { interlace: true }));
  image('gif transparent', images.gif(37, 21, p, { transparent: true }));
  image('gif two frames', images.gif(37, 21, p, { frames: 2 }));

  image('psd raw', images.psd(37, 21, p));
  image('psd rle rgba', images.psd(37, 21, p, { channels: 4, rle: true }));
  // Partial alpha over dark colours: stb_image's matte removal converts them out of range.
  image('psd partial alpha', images.psd(37, 21, (x, y) => [x * 7, y * 12, 255 - x * 6, 1 + ((x * 13 + y * 29) % 254)], { channels: 4 }));

  image('pnm P6', images.pnm(37, 21, p));
  image('pnm P5', images.pnm(37, 21, p, { colour: false }));
  image('pnm P6 16-bit', images.pnm(17, 9, p, { maxval: 65535 }));

  image('hdr flat', images.hdr(7, 5, p));
  image('hdr rle', images.hdr(37, 21, p, { rle: true }));

  image('pic raw', images.pic(37, 21, p));
  image('pic pure rle', images.pic(37, 21, (x, y) => [x < 9 ? 0 : 250, y * 10, 50, 255], { type: 1 }));
  image('pic mixed rle alpha', images.pic(37, 21, p, { type: 2, alpha: true }));
}
const p3x2 = picture(3, 2);
// HDR sizes past the int range, which strtol's long (32 bits on Windows, 64
// on Linux) read differently.
image('hdr height 4294967298', images.hdr(3, 2, p3x2, { dims: [3, 4294967298] }));
image('hdr width 4294967299', images.hdr(3, 2, p3x2, { dims: [4294967299, 2] }));
// Pictures cut short, halfway; those of the formats that stb_image cannot
// read short (it crashes on a PIC, never returns from a run-length HDR, and
// leaves the missing pixels of a TGA or PNM as the heap held them) also a
// byte short.
const CUT_SHORT = ['png rgb8', 'png interlaced', 'png grey16', 'jpeg grey', 'jpeg colour 4:2:0', 'bmp 24', 'bmp 4', 'gif', 'gif interlaced', 'psd raw', 'psd rle rgba'];
const CUT_BY_ONE = ['tga 24', 'tga grey', 'tga rle', 'tga colour-mapped', 'pnm P6', 'pnm P5', 'pnm P6 16-bit', 'hdr flat', 'hdr rle', 'pic raw', 'pic pure rle', 'pic mixed rle alpha'];
const broken = IMAGES.filter(({ d }) => CUT_SHORT.includes(d) || CUT_BY_ONE.includes(d))
  .map(({ d, buf }) => ({ d: `${d} cut short`, buf: buf.subarray(0, Math.max(1, buf.length >> 1)) }));
const oneShort = IMAGES.filter(({ d }) => CUT_BY_ONE.includes(d))
  .map(({ d, buf }) => ({ d: `${d} a byte short`, buf: buf.subarray(0, buf.length - 1) }));
IMAGES.push(...broken, ...oneShort);
IMAGES.push({ d: 'not an image', buf: Buffer.from('hello, printer') }, { d: 'one byte', buf: Buffer.from([0x89]) });

const imageTemplate = JSON.stringify([{ type: 'text', elements: [{ rule: 'Logo' }] }]);
const THRESHOLDS = [0, 1, 100, 150, 200, 255, 256, -5, 2147483647];
IMAGES.forEach(({ d, buf }, i) => {
  const thresholds = i % 3 === 0 ? THRESHOLDS : THRESHOLDS.filter((_, k) => (k + i) % 3 === 0);
  for (const threshold of thresholds) {
    add(`image ${d} threshold ${threshold}`, 'generateEscPosCommands', [S(imageTemplate), S('{}'), N(58), B(buf), N(threshold)]);
  }
  add(`image ${d} default threshold`, 'generateEscPosCommands', [S(imageTemplate), S('{}'), N(80), B(buf)]);
});
add('image empty buffer', 'generateEscPosCommands', [S(imageTemplate), S('{}'), N(58), B([]), N(150)]);
add('image threshold 1.9', 'generateEscPosCommands', [S(imageTemplate), S('{}'), N(58), B(IMAGES[0].buf), N(1.9)]);
add('image threshold NaN', 'generateEscPosCommands', [S(imageTemplate), S('{}'), N(58), B(IMAGES[0].buf), N(NaN)]);
add('image threshold 4294967446', 'generateEscPosCommands', [S(imageTemplate), S('{}'), N(58), B(IMAGES[0].buf), N(4294967446)]);

// ---- dialects ----

const DIALECTS = [-1, 3, 4, 7, 100, 2147483647, -2147483648, 2147483648, 4294967296, 4294967297, 4294967298, 1.5,
  2.99, -0.5, NaN, Infinity, -Infinity, -0, 1e20, 0.999];
const richTemplate = JSON.stringify([
  { type: 'text', elements: [{ rule: 'Shop', style: { textAlign: 'center', fontSize: 'large', fontWeight: 'bold' } }] },
  { type: 'separator' },
  { type: 'text', elements: [{ rule: 'A', style: { width: '50%' } }, { rule: '<<separator>>' }, { rule: 'B 中', style: { width: '50%' } }] },
  { type: 'table', key: 'rows', separator: true, headers: [{ rule: 'H', style: { width: '100%' } }], elements: [{ key: 'n', style: { width: '60%' } }, { key: 'q', style: { width: '40%' } }] },
  { type: 'newline', elements: [{ rule: '2' }] },
  { type: 'barcode', elements: [{ rule: '12345' }] },
  { type: 'qrcode', elements: [{ rule: 'q' }] },
]);
const richData = JSON.stringify({ rows: [{ n: 'Tea', q: '1' }, { n: '奶茶', q: '2' }] });
for (const dialect of DIALECTS) {
  for (const width of [58, 80]) {
    add(`dialect ${dialect} ${width}`, 'generateWifiCommands', [S(richTemplate), S(richData), N(width), N(dialect)]);
  }
}

// ---- argument errors and the other methods ----

const T = S('[{"type":"separator"}]');
const D = S('{}');
const png = B(IMAGES[0].buf);
const NOT_STRINGS = [U, J(null), N(5), J({}), J([]), J(true), { t: 'S', v: 'x' }, { t: 'big', v: '5' }, { t: 'sym' }, { t: 'f' }, B([1, 2])];
const NOT_NUMBERS = [U, J(null), S('58'), J({}), J(true), { t: 'N', v: '58' }, { t: 'big', v: '58' }, { t: 'sym' }];
const NOT_BUFFERS = [U, J(null), S('x'), N(5), J({}), J([1, 2]), { t: 'ab', v: 'AQI=' }, { t: 'ta', v: 'AQI=' }, { t: 'i16', v: 'AQIDBA==' }, { t: 'dv', v: 'AQI=' }];
const e = (d, m, a) => add(`args ${m}: ${d}`, m, a);
for (let n = 0; n < 3; n++) e(`${n} arguments`, 'generateEscPosCommands', [T, D, N(58)].slice(0, n));
for (let n = 0; n < 4; n++) e(`${n} arguments`, 'generateWifiCommands', [T, D, N(58), N(0)].slice(0, n));
NOT_STRINGS.forEach((v, i) => {
  e(`template ${i}`, 'generateEscPosCommands', [v, D, N(58)]);
  e(`data ${i}`, 'generateEscPosCommands', [T, v, N(58)]);
  e(`template ${i}`, 'generateWifiCommands', [v, D, N(58), N(0)]);
  e(`data ${i}`, 'generateWifiCommands', [T, v, N(58), N(0)]);
  e(`path ${i}`, 'PrintRaw', [v, B([1])]);
  e(`kind ${i}`, 'GetDeviceList', [v]);
});
NOT_NUMBERS.forEach((v, i) => {
  e(`paper width ${i}`, 'generateEscPosCommands', [T, D, v]);
  e(`paper width ${i}`, 'generateWifiCommands', [T, D, v, N(0)]);
  e(`dialect ${i}`, 'generateWifiCommands', [T, D, N(58), v]);
  e(`threshold ${i}`, 'generateEscPosCommands', [T, D, N(58), png, v]);
  e(`paper width ${i} before a bad template`, 'generateEscPosCommands', [N(1), D, v]);
});
NOT_BUFFERS.forEach((v, i) => {
  e(`image ${i}`, 'generateEscPosCommands', [T, D, N(58), v]);
  e(`image ${i} with threshold`, 'generateEscPosCommands', [T, D, N(58), v, N(100)]);
  // A string path and a buffer would write to a port: only the refusals.
  e(`data ${i}`, 'PrintRaw', [N(1), v]);
  // Any typed array or DataView passes as a buffer and would be written.
  if (!['ta', 'i16', 'dv'].includes(v.t)) e(`data ${i} with a path`, 'PrintRaw', [S('COM1'), v]);
});
e('six arguments', 'generateEscPosCommands', [T, D, N(58), png, N(10), N(5)]);
e('five arguments, bad template', 'generateEscPosCommands', [N(1), D, N(58), png, N(10)]);
for (const data of ['[]', '', 'x', '5', 'null', '"s"', '{', '\u0000']) e(`data ${JSON.stringify(data)}: error result`, 'generateEscPosCommands', [T, S(data), N(58)]);
for (const data of ['[]', '', 'x', '{']) e(`data ${JSON.stringify(data)}`, 'generateWifiCommands', [T, S(data), N(58), N(0)]);
for (let n = 0; n < 2; n++) e(`${n} arguments`, 'PrintRaw', [S('COM1'), B([1])].slice(0, n));
for (const kind of ['usb', 'Usb', '', 'LPT1', 'COM1', 'usb ', 'USB\u0000', 'ＵＳＢ']) e(`kind ${JSON.stringify(kind)}`, 'GetDeviceList', [S(kind)]);
for (const args of [[], [N(1), S('a'), J({})], [J(null)]]) {
  e(`${args.length} arguments`, 'generateOpenMoneyBoxCommand', args);
  e(`${args.length} arguments`, 'DisConnect', args);
}
for (const m of ['generateEscPosCommands', 'generateWifiCommands', 'generateOpenMoneyBoxCommand', 'GetDeviceList', 'DisConnect', 'PrintRaw']) {
  add(`${m} on a foreign this`, `foreign:${m}`, [T, D, N(58), N(0)]);
}
add('the class called without new', 'call', []);
add('the class constructed with arguments', 'construct', [N(1), S('x'), J({ a: 1 })]);
add('the module exports', 'exports', []);

const out = process.argv[2];
if (!out) {
  console.error('usage: node corpus.js OUT');
  process.exit(2);
}
fs.writeFileSync(out, JSON.stringify({ seed: SEED, calls }));
console.log(`identity corpus: ${calls.length} calls, ${IMAGES.length} images`);
