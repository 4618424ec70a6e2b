#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into DIR/<target>/: receipts
from the test fixtures, the bundled example and the benchmark receipt, small
images in the formats stb_image reads, and every input that once crashed,
hung or ran out of memory (fuzz/regressions/<target>/). Usage:
make_seeds.py DIR"""
import glob
import json
import os
import shutil
import struct
import sys
import zlib

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
out = sys.argv[1]


def dump(value):
    return json.dumps(value, ensure_ascii=False).encode()


def write(target, name, data):
    os.makedirs(os.path.join(out, target), exist_ok=True)
    with open(os.path.join(out, target, name), 'wb') as f:
        f.write(data)


def read(path):
    with open(os.path.join(root, path), 'rb') as f:
        return f.read()


# (name, template bytes, data bytes, paper width)
receipts = []
for path in sorted(glob.glob(os.path.join(root, 'test/fixtures/*.json'))):
    case = json.load(open(path, encoding='utf-8'))
    receipts.append((os.path.basename(path)[:-5], dump(case['template']), dump(case['data']),
                     case.get('paperWidth', 80)))
receipts.append(('example', read('examples/receipt-template.json'), read('examples/receipt-data.json'), 80))
receipts.append(('bench', read('bench/text-receipt-template.json'), read('bench/text-receipt-data.json'), 58))

texts, rules = set(), set()


def collect(value):
    if isinstance(value, dict):
        for k, v in value.items():
            if k == 'rule' and isinstance(v, str):
                rules.add(v)
            collect(v)
    elif isinstance(value, list):
        for v in value:
            collect(v)
    elif isinstance(value, str):
        texts.add(value)


for name, tmpl, data, width in receipts:
    collect(json.loads(tmpl))
    collect(json.loads(data))
    small = 1 if width == 58 else 0
    write('escpos_renderer', name, bytes([small | (75 << 1)]) + tmpl + b'\0' + data)
    for dialect in range(4):
        write('wifi_renderer', '%s-%d' % (name, dialect), bytes([small | dialect << 1]) + tmpl + b'\0' + data)
    write('placeholder', name, b'items\0name\0' + (sorted(rules)[0] if rules else '').encode() + b'\0' + data)
write('escpos_renderer', 'example-logo',
      bytes([75 << 1]) + receipts[-2][1] + b'\0' + receipts[-2][2] + b'\0' + read('examples/logo.png'))

for i, rule in enumerate(sorted(rules)):
    write('placeholder', 'rule-%d' % i, b'\0\0' + rule.encode() + b'\0' + receipts[-2][2])

for i, text in enumerate(sorted(texts)):
    utf8 = text.encode()
    write('gbk_codec', 'utf8-%d' % i, utf8)
    try:
        write('gbk_codec', 'gbk-%d' % i, text.encode('gbk'))
    except UnicodeEncodeError:
        pass

for i, text in enumerate(['12345678', 'ABC-abc 123', '[FNC1]0104012345012345', '[FNC1]10ABC[FNC1]17261231',
                          '0123456789012345678901234567890123456789', 'a\tb\x7f', '\xf1A\xf2B\xf3C\xf4']):
    write('code128', 'text-%d' % i, struct.pack('<H', 800) + text.encode('latin-1'))


def png(width, height, colour_type, depth, rows, palette=None):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\0' + r for r in rows)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, 0))
    if palette:
        data += chunk(b'PLTE', palette)
    return data + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')


w, h = 16, 8
rgb = [b''.join(bytes((x * 16, y * 32, 128)) for x in range(w)) for y in range(h)]
write('image', 'rgb.png', b'\x96' + png(w, h, 2, 8, rgb))
write('image', 'grey.png', b'\x96' + png(w, h, 0, 8, [bytes(x * 16 for x in range(w)) for _ in range(h)]))
write('image', 'palette1.png', b'\x96' + png(w, h, 3, 1, [b'\xaa\x55' for _ in range(h)], b'\0\0\0\xff\xff\xff'))
write('image', 'logo.png', b'\x96' + read('examples/logo.png'))
bmp_rows = b''.join(b''.join(bytes((128, y * 32, x * 16)) for x in range(w)) for y in range(h))
write('image', 'rgb.bmp', b'\x96' + b'BM' + struct.pack('<IHHI', 54 + len(bmp_rows), 0, 0, 54)
      + struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(bmp_rows), 2835, 2835, 0, 0) + bmp_rows)
write('image', 'rgb.ppm', b'\x96' + b'P6\n%d %d\n255\n' % (w, h) + b''.join(rgb))
write('image', 'grey.pgm', b'\x96' + b'P5\n%d %d\n255\n' % (w, h) + bytes(range(0, 256, 2)))
tga = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, w, h, 24, 0) + b''.join(rgb)
write('image', 'rgb.tga', b'\x96' + tga)

# Small pictures of every decoder stb_image has, in its several layouts, so
# that the fuzzer starts inside each of them. Pixel (x, y) of the 16 x 8
# pictures: the RGB of rgb above, or its grey level g.
g = [[(x * 16 + y * 32) & 255 for x in range(w)] for y in range(h)]


def bmp(bits, top_down=False):
    if bits == 24:
        palette, rows = b'', [bytes(v for x in range(w) for v in (128, y * 32, x * 16)) for y in range(h)]
    else:
        palette = b''.join(bytes((i * 255 // ((1 << bits) - 1),) * 3) + b'\0' for i in range(1 << bits))
        indices = [[v >> (8 - bits) for v in g[y]] for y in range(h)]
        rows = [bytes(sum(v << (8 - bits * (k + 1)) for k, v in enumerate(r[i:i + 8 // bits]))
                      for i in range(0, w, 8 // bits)) for r in indices]
    rows = [r + bytes(-len(r) % 4) for r in (rows if top_down else rows[::-1])]
    body = b''.join(rows)
    offset = 54 + len(palette)
    return (b'BM' + struct.pack('<IHHI', offset + len(body), 0, 0, offset)
            + struct.pack('<IiiHHIIiiII', 40, w, -h if top_down else h, 1, bits, 0, len(body), 2835, 2835,
                          len(palette) // 4, 0) + palette + body)


write('image', 'top-down.bmp', b'\x96' + bmp(24, True))
for bits in (1, 4, 8):
    write('image', 'palette%d.bmp' % bits, b'\x96' + bmp(bits))
write('image', 'palette8-top-down.bmp', b'\x96' + bmp(8, True))

bgr_bottom_up = b''.join(bytes(v for x in range(w) for v in (128, y * 32, x * 16)[::-1]) for y in reversed(range(h)))
tga_rle = b''
for y in reversed(range(h)):
    # Each row: a run of its first pixel, then the rest as raw pixels.
    row = [bytes((128, y * 32, x * 16)[::-1]) for x in range(w)]
    tga_rle += bytes([0x81]) + row[0] + bytes([w - 3]) + b''.join(row[2:])
write('image', 'rle.tga', b'\x96' + struct.pack('<BBBHHBHHHHBB', 0, 0, 10, 0, 0, 0, 0, 0, w, h, 24, 0) + tga_rle)
write('image', 'grey.tga', b'\x96' + struct.pack('<BBBHHBHHHHBB', 0, 0, 3, 0, 0, 0, 0, 0, w, h, 8, 0x20)
      + b''.join(bytes(r) for r in g))
write('image', 'mapped.tga', b'\x96' + struct.pack('<BBBHHBHHHHBB', 0, 1, 1, 0, 16, 24, 0, 0, w, h, 8, 0)
      + b''.join(bytes((i * 17,) * 3) for i in range(16)) + b''.join(bytes(v >> 4 for v in r) for r in g[::-1]))


def pic(kind, alpha=False):
    data = (b'\x53\x80\xf6\x34' + bytes(84) + b'PICT' + struct.pack('>HH', w, h) + struct.pack('>IHH', 0x3f800000, 3, 0)
            + bytes([1 if alpha else 0, 8, kind, 0xe0]) + (bytes([0, 8, 0, 0x10]) if alpha else b''))
    for y in range(h):
        values = [bytes((x * 16, y * 32, 128)) for x in range(w)]
        if kind == 0:
            data += b''.join(values)
        elif kind == 1:  # pure run-length: a count, then one value
            data += bytes([3]) + values[0] + b''.join(bytes([1]) + v for v in values[3:])
        else:  # mixed: a run of two (0x81), then the rest as one group
            data += bytes([0x81]) + values[0] + bytes([w - 3]) + b''.join(values[2:])
        if alpha:
            data += bytes(255 - x for x in range(w))
    return data


write('image', 'raw.pic', b'\x96' + pic(0))
write('image', 'pure-rle.pic', b'\x96' + pic(1))
write('image', 'mixed-rle-alpha.pic', b'\x96' + pic(2, True))


def hdr(width, rle):
    data = b'#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n' % (h, width)
    for y in range(h):
        pixels = [(x * 8 + 1, y * 16 + 1, 100, 128) for x in range(width)]
        if not rle:
            data += b''.join(bytes(p) for p in pixels)
            continue
        data += bytes([2, 2, width >> 8, width & 255])
        for k in range(4):
            values = bytes(p[k] for p in pixels)
            # A run of the first value, then the rest as one dump.
            data += bytes([128 + 2, values[0], width - 2]) + values[2:]
    return data


write('image', 'flat.hdr', b'\x96' + hdr(7, False))
write('image', 'rle.hdr', b'\x96' + hdr(w, True))


def lzw(indices, min_size):
    # Literal codes only: a clear code before the table would widen them.
    clear = 1 << min_size
    codes = []
    for i, v in enumerate(indices):
        if i % (clear - 3) == 0:
            codes.append(clear)
        codes.append(v)
    codes.append(clear + 1)
    acc = bits = 0
    packed = bytearray()
    for c in codes:
        acc |= c << bits
        bits += min_size + 1
        while bits >= 8:
            packed.append(acc & 255)
            acc >>= 8
            bits -= 8
    if bits:
        packed.append(acc & 255)
    blocks = bytes([min_size])
    for i in range(0, len(packed), 255):
        blocks += bytes([len(packed[i:i + 255])]) + packed[i:i + 255]
    return blocks + b'\0'


greys16 = b''.join(bytes((i * 17,) * 3) for i in range(16))
indices = [v >> 4 for r in g for v in r]
write('image', 'grey.gif', b'\x96' + b'GIF89a' + struct.pack('<HH', w, h) + bytes([0xf3, 0, 0]) + greys16
      + b'\x2c' + struct.pack('<HHHH', 0, 0, w, h) + b'\0' + lzw(indices, 4) + b';')
write('image', 'interlaced-transparent.gif', b'\x96' + b'GIF89a' + struct.pack('<HH', w, h) + bytes([0xf3, 0, 0])
      + greys16 + bytes([0x21, 0xf9, 4, 1, 0, 0, 3, 0]) + b'\x2c' + struct.pack('<HHHH', 0, 0, w, h) + b'\x40'
      + lzw([v >> 4 for y in [*range(0, h, 8), *range(4, h, 8), *range(2, h, 4), *range(1, h, 2)] for v in g[y]], 4)
      + b';')

planes = [[bytes(rgb[y][x * 3 + c] for x in range(w)) for y in range(h)] for c in range(3)]
psd_head = b'8BPS' + struct.pack('>H6xHIIHHIII', 1, 3, h, w, 8, 3, 0, 0, 0)
write('image', 'raw.psd', b'\x96' + psd_head + struct.pack('>H', 0) + b''.join(r for p in planes for r in p))
# Run-length rows: each a run of its first byte (257 - 2), then the rest as literals.
packed_rows = [bytes([255, r[0], w - 3]) + r[2:] for p in planes for r in p]
write('image', 'rle.psd', b'\x96' + psd_head + struct.pack('>H', 1)
      + b''.join(struct.pack('>H', len(r)) for r in packed_rows) + b''.join(packed_rows))

for path in sorted(glob.glob(os.path.join(root, 'fuzz/regressions/*/*'))):
    target = os.path.basename(os.path.dirname(path))
    os.makedirs(os.path.join(out, target), exist_ok=True)
    shutil.copy(path, os.path.join(out, target, 'regression-' + os.path.basename(path)))
