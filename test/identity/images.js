'use strict';
// Small pictures in every format stb_image reads, written byte by byte, for
// the closing image of the identity corpus. Each function takes the size and
// a pixel function (x, y) => [r, g, b, a] and returns a Buffer.
const zlib = require('node:zlib');

const u16le = (v) => [v & 0xff, (v >> 8) & 0xff];
const u16be = (v) => [(v >> 8) & 0xff, v & 0xff];
const u32le = (v) => [v & 0xff, (v >>> 8) & 0xff, (v >>> 16) & 0xff, (v >>> 24) & 0xff];
const u32be = (v) => [(v >>> 24) & 0xff, (v >>> 16) & 0xff, (v >>> 8) & 0xff, v & 0xff];
const grey = ([r, g, b]) => Math.round(0.299 * r + 0.587 * g + 0.114 * b);

// ---- PNG ----

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
  const typed = Buffer.concat([Buffer.from(type, 'latin1'), Buffer.from(body)]);
  return Buffer.concat([Buffer.from(u32be(body.length)), typed, Buffer.from(u32be(crc32(typed)))]);
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Rows of raw bytes, each filtered with the filter its index picks.
function filtered(rows, bpp, filterOf) {
  const out = [];
  let prior = null;
  rows.forEach((row, y) => {
    const f = filterOf(y);
    out.push(f);
    for (let i = 0; i < row.length; i++) {
      const a = i >= bpp ? row[i - bpp] : 0;
      const b = prior ? prior[i] : 0;
      const c = prior && i >= bpp ? prior[i - bpp] : 0;
      const pred = [0, a, b, (a + b) >> 1, paeth(a, b, c)][f];
      out.push((row[i] - pred) & 0xff);
    }
    prior = row;
  });
  return out;
}

// Packs samples of `depth` bits (1 to 16) into the bytes of one row.
function packRow(samples, depth) {
  if (depth === 8) return samples;
  if (depth === 16) return samples.flatMap((s) => u16be(s));
  const out = [];
  let acc = 0, bits = 0;
  for (const s of samples) {
    acc = (acc << depth) | s;
    bits += depth;
    if (bits === 8) {
      out.push(acc);
      acc = 0;
      bits = 0;
    }
  }
  if (bits) out.push(acc << (8 - bits));
  return out;
}

// colourType 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA. `sample(x, y)`
// gives the channel values of one pixel at the given depth.
function png(w, h, { colourType, depth = 8, sample, palette, trns, interlace = false, filterOf = (y) => y % 5 }) {
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[colourType];
  const bpp = Math.max(1, (channels * depth) >> 3);
  const passes = interlace
    ? [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]]
    : [[0, 0, 1, 1]];
  const raw = [];
  for (const [x0, y0, dx, dy] of passes) {
    const rows = [];
    for (let y = y0; y < h; y += dy) {
      const samples = [];
      for (let x = x0; x < w; x += dx) samples.push(...sample(x, y));
      if (samples.length) rows.push(packRow(samples, depth));
    }
    raw.push(...filtered(rows, bpp, filterOf));
  }
  const parts = [
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', [...u32be(w), ...u32be(h), depth, colourType, 0, 0, interlace ? 1 : 0]),
  ];
  if (palette) parts.push(chunk('PLTE', palette.flat()));
  if (trns) parts.push(chunk('tRNS', trns));
  const data = zlib.deflateSync(Buffer.from(raw), { level: 9 });
  // Two IDAT chunks, as encoders split them.
  const half = data.length >> 1;
  parts.push(chunk('IDAT', data.subarray(0, half)), chunk('IDAT', data.subarray(half)));
  parts.push(chunk('IEND', []));
  return Buffer.concat(parts);
}

// ---- BMP ----

function bmp(w, h, pixel, { bits = 24, topDown = false } = {}) {
  const palette = [];
  const index = (p) => {
    const n = bits === 1 ? (grey(p) < 128 ? 0 : 1) : bits === 4 ? grey(p) >> 4 : grey(p);
    return n;
  };
  if (bits <= 8) {
    const n = 1 << bits;
    for (let i = 0; i < n; i++) {
      const v = Math.round((i * 255) / (n - 1));
      palette.push(v, v, v, 0);
    }
  }
  const rowBytes = ((w * bits + 31) >> 5) << 2;
  const rows = [];
  for (let y = 0; y < h; y++) {
    const sy = topDown ? y : h - 1 - y;
    let row = [];
    if (bits <= 8) {
      row = packRow(Array.from({ length: w }, (_, x) => index(pixel(x, sy))), bits);
    } else {
      for (let x = 0; x < w; x++) {
        const [r, g, b, a] = pixel(x, sy);
        if (bits === 16) {
          row.push(...u16le(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
        } else {
          row.push(b, g, r);
          if (bits === 32) row.push(a);
        }
      }
    }
    while (row.length < rowBytes) row.push(0);
    rows.push(...row);
  }
  const masks = bits === 16 ? [...u32le(0xf800), ...u32le(0x07e0), ...u32le(0x001f)] : [];
  const headerSize = 14 + 40 + masks.length + palette.length;
  const info = [
    ...u32le(40), ...u32le(w), ...u32le(topDown ? -h : h), ...u16le(1), ...u16le(bits),
    ...u32le(bits === 16 ? 3 : 0), ...u32le(rows.length), ...u32le(2835), ...u32le(2835),
    ...u32le(bits <= 8 ? 1 << bits : 0), ...u32le(0),
  ];
  return Buffer.from([
    0x42, 0x4d, ...u32le(headerSize + rows.length), 0, 0, 0, 0, ...u32le(headerSize),
    ...info, ...masks, ...palette, ...rows,
  ]);
}

// ---- TGA ----

// type 2 true colour, 3 grey, 10 RLE true colour, 1 colour-mapped.
function tga(w, h, pixel, { type = 2, bits = 24, topLeft = false } = {}) {
  const px = (x, y) => pixel(x, topLeft ? y : h - 1 - y);
  let map = [];
  const body = [];
  const encode = (p) => {
    if (type === 3) return [grey(p)];
    if (type === 1) return [grey(p) >> 4];
    const [r, g, b, a] = p;
    return bits === 32 ? [b, g, r, a] : [b, g, r];
  };
  if (type === 1) for (let i = 0; i < 16; i++) map.push(i * 17, i * 17, i * 17);
  for (let y = 0; y < h; y++) {
    const row = Array.from({ length: w }, (_, x) => encode(px(x, y)));
    if (type !== 10) {
      body.push(...row.flat());
      continue;
    }
    // Runs of equal pixels as run packets, the rest as raw packets.
    for (let x = 0; x < w; ) {
      let run = 1;
      while (x + run < w && run < 128 && String(row[x + run]) === String(row[x])) run++;
      if (run > 1) {
        body.push(0x80 | (run - 1), ...row[x]);
        x += run;
      } else {
        let raw = 1;
        while (x + raw < w && raw < 128 && String(row[x + raw]) !== String(row[x + raw - 1])) raw++;
        body.push(raw - 1, ...row.slice(x, x + raw).flat());
        x += raw;
      }
    }
  }
  const pixelBits = type === 3 || type === 1 ? 8 : bits;
  const header = [
    0, type === 1 ? 1 : 0, type, ...u16le(0), ...u16le(type === 1 ? 16 : 0), type === 1 ? 24 : 0,
    ...u16le(0), ...u16le(0), ...u16le(w), ...u16le(h), pixelBits, (topLeft ? 0x20 : 0) | (bits === 32 ? 8 : 0),
  ];
  return Buffer.from([...header, ...map, ...body]);
}

// ---- PNM ----

function pnm(w, h, pixel, { colour = true, maxval = 255 } = {}) {
  const head = `${colour ? 'P6' : 'P5'}\n# identity corpus\n${w} ${h}\n${maxval}\n`;
  const body = [];
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const p = pixel(x, y);
      const values = colour ? p.slice(0, 3) : [grey(p)];
      for (const v of values) {
        if (maxval > 255) body.push(...u16be(v * 257));
        else body.push(v);
      }
    }
  }
  return Buffer.concat([Buffer.from(head, 'latin1'), Buffer.from(body)]);
}

// ---- GIF ----

// LZW without compression: a clear code before the table would grow past
// the starting code size, so every code is a literal pixel index.
function lzw(indices, minSize) {
  const clear = 1 << minSize;
  const size = minSize + 1;
  const codes = [];
  indices.forEach((v, i) => {
    if (i % (clear - 3) === 0) codes.push(clear);
    codes.push(v);
  });
  codes.push(clear + 1);
  const bytes = [];
  let acc = 0, bits = 0;
  for (const c of codes) {
    acc |= c << bits;
    bits += size;
    while (bits >= 8) {
      bytes.push(acc & 0xff);
      acc >>>= 8;
      bits -= 8;
    }
  }
  if (bits) bytes.push(acc & 0xff);
  const blocks = [minSize];
  for (let i = 0; i < bytes.length; i += 255) {
    const part = bytes.slice(i, i + 255);
    blocks.push(part.length, ...part);
  }
  blocks.push(0);
  return blocks;
}

function gif(w, h, pixel, { interlace = false, transparent = false, frames = 1 } = {}) {
  const levels = 16;
  const table = [];
  for (let i = 0; i < levels; i++) table.push(i * 17, i * 17, i * 17);
  const out = [...Buffer.from('GIF89a', 'latin1'), ...u16le(w), ...u16le(h), 0xf3, 0, 0, ...table];
  const order = [];
  if (interlace) {
    for (const [start, step] of [[0, 8], [4, 8], [2, 4], [1, 2]]) for (let y = start; y < h; y += step) order.push(y);
  } else {
    for (let y = 0; y < h; y++) order.push(y);
  }
  for (let f = 0; f < frames; f++) {
    if (transparent || frames > 1) out.push(0x21, 0xf9, 4, transparent ? 1 : 0, 0, 0, 0, 0);
    out.push(0x2c, ...u16le(0), ...u16le(0), ...u16le(w), ...u16le(h), interlace ? 0x40 : 0);
    const indices = [];
    for (const y of order) for (let x = 0; x < w; x++) indices.push((grey(pixel(x, y)) >> 4) ^ (f ? 15 : 0));
    out.push(...lzw(indices, 4));
  }
  out.push(0x3b);
  return Buffer.from(out);
}

// ---- JPEG (baseline, Huffman tables of fixed code lengths) ----

const ZIGZAG = [
  0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14,
  21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53,
  60, 61, 54, 47, 55, 62, 63,
];

// Every symbol of a table gets a code of one length: DC symbols 0..11 four
// bits, AC symbols (run << 4 | size, EOB, ZRL) eight bits.
function huffman(symbols, length) {
  const counts = new Array(16).fill(0);
  counts[length - 1] = symbols.length;
  const codes = new Map(symbols.map((s, i) => [s, { code: i, length }]));
  return { counts, symbols, codes };
}
const DC_TABLE = huffman(Array.from({ length: 12 }, (_, i) => i), 4);
const AC_SYMBOLS = [0x00, 0xf0];
for (let run = 0; run < 16; run++) for (let size = 1; size <= 10; size++) AC_SYMBOLS.push((run << 4) | size);
const AC_TABLE = huffman(AC_SYMBOLS, 8);

function fdct(block) {
  const out = new Array(64);
  for (let v = 0; v < 8; v++) {
    for (let u = 0; u < 8; u++) {
      let sum = 0;
      for (let y = 0; y < 8; y++) {
        for (let x = 0; x < 8; x++) {
          sum += block[y * 8 + x] * Math.cos(((2 * x + 1) * u * Math.PI) / 16) * Math.cos(((2 * y + 1) * v * Math.PI) / 16);
        }
      }
      const cu = u ? 1 : Math.SQRT1_2, cv = v ? 1 : Math.SQRT1_2;
      out[v * 8 + u] = 0.25 * cu * cv * sum;
    }
  }
  return out;
}

class BitWriter {
  constructor() {
    this.bytes = [];
    this.acc = 0;
    this.bits = 0;
  }
  put(code, length) {
    for (let i = length - 1; i >= 0; i--) {
      this.acc = (this.acc << 1) | ((code >> i) & 1);
      if (++this.bits === 8) this.flushByte();
    }
  }
  flushByte() {
    this.bytes.push(this.acc);
    if (this.acc === 0xff) this.bytes.push(0);
    this.acc = 0;
    this.bits = 0;
  }
  align() {
    while (this.bits) this.put(1, 1);
  }
}

const magnitude = (v) => {
  let size = 0;
  for (let a = Math.abs(v); a; a >>= 1) size++;
  return { size, bits: v >= 0 ? v : v + (1 << size) - 1 };
};

// sampling: [h, v] of the luma component (chroma is 1x1). restart: MCUs per
// restart interval, or 0.
function jpeg(w, h, pixel, { colour = true, sampling = [1, 1], quality = 1, restart = 0 } = {}) {
  const quant = Array.from({ length: 64 }, (_, i) => Math.max(1, Math.min(255, Math.round((4 + (i >> 2)) * quality))));
  const comps = colour ? [{ id: 1, h: sampling[0], v: sampling[1] }, { id: 2, h: 1, v: 1 }, { id: 3, h: 1, v: 1 }] : [{ id: 1, h: 1, v: 1 }];
  const hmax = Math.max(...comps.map((c) => c.h)), vmax = Math.max(...comps.map((c) => c.v));
  const channel = (ci, x, y) => {
    const [r, g, b] = pixel(Math.min(x, w - 1), Math.min(y, h - 1));
    if (!colour || ci === 0) return 0.299 * r + 0.587 * g + 0.114 * b;
    return ci === 1 ? -0.168736 * r - 0.331264 * g + 0.5 * b + 128 : 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
  };
  const mcuW = 8 * hmax, mcuH = 8 * vmax;
  const mcusX = Math.ceil(w / mcuW), mcusY = Math.ceil(h / mcuH);
  const bitsOut = new BitWriter();
  const entropy = [];
  const pred = comps.map(() => 0);
  let mcuCount = 0, marker = 0;
  for (let my = 0; my < mcusY; my++) {
    for (let mx = 0; mx < mcusX; mx++) {
      if (restart && mcuCount && mcuCount % restart === 0) {
        bitsOut.align();
        entropy.push(...bitsOut.bytes, 0xff, 0xd0 + (marker++ & 7));
        bitsOut.bytes = [];
        pred.fill(0);
      }
      mcuCount++;
      comps.forEach((c, ci) => {
        const sx = hmax / c.h, sy = vmax / c.v;
        for (let by = 0; by < c.v; by++) {
          for (let bx = 0; bx < c.h; bx++) {
            const block = [];
            for (let y = 0; y < 8; y++) {
              for (let x = 0; x < 8; x++) {
                // Chroma of a subsampled picture: the mean of the pixels it covers.
                let sum = 0;
                for (let j = 0; j < sy; j++) {
                  for (let i = 0; i < sx; i++) {
                    sum += channel(ci, mx * mcuW + (bx * 8 + x) * sx + i, my * mcuH + (by * 8 + y) * sy + j);
                  }
                }
                block.push(sum / (sx * sy) - 128);
              }
            }
            const coef = fdct(block).map((v, i) => Math.round(v / quant[i]));
            const zz = ZIGZAG.map((i) => coef[i]);
            const dc = magnitude(zz[0] - pred[ci]);
            pred[ci] = zz[0];
            const dcCode = DC_TABLE.codes.get(dc.size);
            bitsOut.put(dcCode.code, dcCode.length);
            if (dc.size) bitsOut.put(dc.bits, dc.size);
            let run = 0;
            for (let k = 1; k < 64; k++) {
              if (zz[k] === 0) {
                run++;
                continue;
              }
              while (run > 15) {
                const zrl = AC_TABLE.codes.get(0xf0);
                bitsOut.put(zrl.code, zrl.length);
                run -= 16;
              }
              const ac = magnitude(zz[k]);
              const code = AC_TABLE.codes.get((run << 4) | ac.size);
              bitsOut.put(code.code, code.length);
              bitsOut.put(ac.bits, ac.size);
              run = 0;
            }
            if (run) {
              const eob = AC_TABLE.codes.get(0);
              bitsOut.put(eob.code, eob.length);
            }
          }
        }
      });
    }
  }
  bitsOut.align();
  entropy.push(...bitsOut.bytes);

  const segment = (m, body) => [0xff, m, ...u16be(body.length + 2), ...body];
  const table = (cls, id, t) => [(cls << 4) | id, ...t.counts, ...t.symbols];
  const out = [0xff, 0xd8];
  out.push(...segment(0xe0, [...Buffer.from('JFIF\0', 'latin1'), 1, 1, 0, 0, 1, 0, 1, 0, 0]));
  out.push(...segment(0xdb, [0, ...ZIGZAG.map((i) => quant[i])]));
  out.push(...segment(0xc0, [8, ...u16be(h), ...u16be(w), comps.length, ...comps.flatMap((c) => [c.id, (c.h << 4) | c.v, 0])]));
  out.push(...segment(0xc4, [...table(0, 0, DC_TABLE), ...table(1, 0, AC_TABLE)]));
  if (restart) out.push(...segment(0xdd, u16be(restart)));
  out.push(...segment(0xda, [comps.length, ...comps.flatMap((c) => [c.id, 0x00]), 0, 63, 0]));
  out.push(...entropy, 0xff, 0xd9);
  return Buffer.from(out);
}

// ---- PSD ----

function packBits(row) {
  const out = [];
  for (let i = 0; i < row.length; ) {
    let run = 1;
    while (i + run < row.length && run < 128 && row[i + run] === row[i]) run++;
    if (run > 1) {
      out.push(257 - run, row[i]);
      i += run;
    } else {
      let raw = 1;
      while (i + raw < row.length && raw < 128 && row[i + raw] !== row[i + raw - 1]) raw++;
      out.push(raw - 1, ...row.slice(i, i + raw));
      i += raw;
    }
  }
  return out;
}

function psd(w, h, pixel, { channels = 3, rle = false } = {}) {
  const planes = [];
  for (let c = 0; c < channels; c++) {
    const plane = [];
    for (let y = 0; y < h; y++) plane.push(Array.from({ length: w }, (_, x) => pixel(x, y)[c]));
    planes.push(plane);
  }
  const head = [
    ...Buffer.from('8BPS', 'latin1'), ...u16be(1), 0, 0, 0, 0, 0, 0, ...u16be(channels), ...u32be(h), ...u32be(w),
    ...u16be(8), ...u16be(3), ...u32be(0), ...u32be(0), ...u32be(0),
  ];
  if (!rle) return Buffer.from([...head, ...u16be(0), ...planes.flat(2)]);
  const packed = planes.flatMap((plane) => plane.map(packBits));
  return Buffer.from([...head, ...u16be(1), ...packed.flatMap((r) => u16be(r.length)), ...packed.flat()]);
}

// ---- Radiance HDR ----

function rgbe([r, g, b]) {
  const max = Math.max(r, g, b) / 255;
  if (max < 1e-32) return [0, 0, 0, 0];
  const e = Math.ceil(Math.log2(max + 1e-9));
  const scale = 256 / 2 ** e;
  return [Math.min(255, Math.floor((r / 255) * scale)), Math.min(255, Math.floor((g / 255) * scale)), Math.min(255, Math.floor((b / 255) * scale)), e + 128];
}

function hdr(w, h, pixel, { rle = false, dims } = {}) {
  const head = Buffer.from(`#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y ${dims ? dims[1] : h} +X ${dims ? dims[0] : w}\n`, 'latin1');
  const body = [];
  for (let y = 0; y < h; y++) {
    const row = Array.from({ length: w }, (_, x) => rgbe(pixel(x, y)));
    if (!rle) {
      body.push(...row.flat());
      continue;
    }
    body.push(2, 2, w >> 8, w & 0xff);
    for (let k = 0; k < 4; k++) {
      const values = row.map((p) => p[k]);
      for (let i = 0; i < w; ) {
        let run = 1;
        while (i + run < w && run < 127 && values[i + run] === values[i]) run++;
        if (run > 2) {
          body.push(128 + run, values[i]);
          i += run;
        } else {
          const n = Math.min(128, w - i, 2);
          body.push(n, ...values.slice(i, i + n));
          i += n;
        }
      }
    }
  }
  return Buffer.concat([head, Buffer.from(body)]);
}

// ---- Softimage PIC ----

// type 0 uncompressed, 1 pure RLE, 2 mixed RLE; alpha in a second packet.
function pic(w, h, pixel, { type = 0, alpha = false } = {}) {
  const head = [0x53, 0x80, 0xf6, 0x34, ...u32be(0x40400000), ...new Array(80).fill(0), ...Buffer.from('PICT', 'latin1'),
    ...u16be(w), ...u16be(h), ...u32be(0x3f800000), ...u16be(3), ...u16be(0)];
  const packets = [[alpha ? 1 : 0, 8, type, 0xe0]];
  if (alpha) packets.push([0, 8, 0, 0x10]);
  const body = [];
  for (let y = 0; y < h; y++) {
    packets.forEach(([, , t, mask]) => {
      const values = Array.from({ length: w }, (_, x) => {
        const [r, g, b, a] = pixel(x, y);
        return mask === 0x10 ? [a] : [r, g, b];
      });
      if (t === 0) {
        body.push(...values.flat());
      } else if (t === 1) {
        for (let x = 0; x < w; ) {
          let run = 1;
          while (x + run < w && run < 255 && String(values[x + run]) === String(values[x])) run++;
          body.push(run, ...values[x]);
          x += run;
        }
      } else {
        for (let x = 0; x < w; ) {
          let run = 1;
          while (x + run < w && run < 127 && String(values[x + run]) === String(values[x])) run++;
          if (run > 1) {
            body.push(127 + run, ...values[x]);
          } else {
            body.push(0, ...values[x]);
          }
          x += run;
        }
      }
    });
  }
  return Buffer.from([...head, ...packets.flat(), ...body]);
}

module.exports = { png, bmp, tga, pnm, gif, jpeg, psd, hdr, pic };
