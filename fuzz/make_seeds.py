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

for path in sorted(glob.glob(os.path.join(root, 'fuzz/regressions/*/*'))):
    target = os.path.basename(os.path.dirname(path))
    os.makedirs(os.path.join(out, target), exist_ok=True)
    shutil.copy(path, os.path.join(out, target, 'regression-' + os.path.basename(path)))
