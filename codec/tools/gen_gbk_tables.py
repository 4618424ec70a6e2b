#!/usr/bin/env python3
"""Generates the GBK code tables of the codec and the reference fixture of its tests.

    python3 codec/tools/gen_gbk_tables.py            # writes both files
    python3 codec/tools/gen_gbk_tables.py --check    # fails if their data differ

Source data: code page 936 as Python's built-in "gbk" codec gives it; the
user-defined areas and the codes that codec leaves unassigned are numbered
into the Private Use Area; the trail byte 0x7F decodes to "?". Python's
"gb18030" codec is used only to check the private-use numbering.

Outputs:
  codec/gbk_tables.cpp            the decode table, the two flat encode tables,
                                  the pair lists of the two lookup maps and the
                                  encoder's index of the BMP
  test/codec/gbk_reference.cpp    every BMP code point that the "gbk" codec
                                  encodes in two bytes, with its code
"""

import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TABLES = os.path.join(ROOT, "codec", "gbk_tables.cpp")
REFERENCE = os.path.join(ROOT, "test", "codec", "gbk_reference.cpp")

ROWS, COLS = 126, 191  # leads 0x81..0xFE, trails 0x40..0xFE

# User-defined areas in the order they are numbered from U+E000:
# (first lead, last lead, first trail, last trail).
USER_AREAS = [(0xAA, 0xAF, 0xA1, 0xFE), (0xF8, 0xFE, 0xA1, 0xFE), (0xA1, 0xA7, 0x40, 0xA0)]

# Unassigned codes, as ranges; FE7F lies in the 0x7F column and is not one.
UNASSIGNED = """A2AB-A2B0 A2E3-A2E4 A2EF-A2F0 A2FD-A2FE A4F4-A4FE A5F7-A5FE A6B9-A6C0 A6D9-A6DF
A6EC-A6ED A6F3 A6F6-A6FE A7C2-A7D0 A7F2-A7FE A896-A8A0 A8BC A8BF A8C1-A8C4 A8EA-A8FE A958 A95B
A95D-A95F A989-A995 A997-A9A3 A9F0-A9FE D7FA-D7FE FE50-FEA0"""

# Codes to which GB 18030 gives characters of their own; they keep their
# private-use value here.
GB18030_OWN = """A2E3 A8BF A989-A995 FE50 FE54-FE58 FE5A-FE60 FE62-FE65 FE68-FE6B FE6E-FE75
FE77-FE7D FE80-FE8F FE92-FE9F"""


def expand(ranges):
    codes = []
    for item in ranges.split():
        first, _, last = item.partition("-")
        codes += [c for c in range(int(first, 16), int(last or first, 16) + 1) if c & 0xFF != 0x7F]
    return codes


def cp936(code):
    try:
        text = bytes([code >> 8, code & 0xFF]).decode("gbk")
    except UnicodeDecodeError:
        return None
    assert len(text) == 1
    return ord(text)


def build():
    decode = {}  # code -> code point, outside the 0x7F column
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail == 0x7F:
                continue
            code = lead << 8 | trail
            u = cp936(code)
            if u is not None:
                decode[code] = u
    assert len(decode) == 21791, len(decode)
    assert (decode[0xA1A4], decode[0xA1AA], decode[0xA844]) == (0x00B7, 0x2014, 0x2015)

    pua = 0xE000
    user = []
    for lead0, lead1, trail0, trail1 in USER_AREAS:
        for lead in range(lead0, lead1 + 1):
            for trail in range(trail0, trail1 + 1):
                if trail != 0x7F:
                    user.append(lead << 8 | trail)
    assert len(user) == 564 + 658 + 672
    unassigned = expand(UNASSIGNED)
    assert len(unassigned) == 255 and unassigned == sorted(unassigned)
    for code in user + unassigned:
        assert code not in decode, hex(code)
        decode[code] = pua
        pua += 1
    assert pua == 0xE865

    table = []
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            table.append(0x003F if trail == 0x7F else decode[lead << 8 | trail])
    return decode, table


def check(decode, table):
    assert len(table) == ROWS * COLS and 0 not in table
    assert sum(1 for i, v in enumerate(table) if i % COLS == 0x3F) == ROWS
    assert all(v == 0x3F for i, v in enumerate(table) if i % COLS == 0x3F)
    values = list(decode.values())
    assert len(values) == 23940 == len(set(values)), "decode table has no exact inverse"
    assert sum(1 for v in values if 0xE000 <= v <= 0xE864) == 2149
    own = set(expand(GB18030_OWN))
    assert len(own) == 81
    for code, u in decode.items():
        if 0xE000 <= u <= 0xE864 and code not in own:
            gb = bytes([code >> 8, code & 0xFF]).decode("gb18030")
            assert gb == chr(u), (hex(code), hex(u), gb)
    for code in own:
        assert bytes([code >> 8, code & 0xFF]).decode("gb18030") != chr(decode[code]), hex(code)


def encode_lists(decode):
    inverse = {u: code for code, u in decode.items()}
    table0 = [inverse[u] for u in range(0x4E02, 0x9FA6)]
    table1 = [inverse[u] for u in range(0xE000, 0xE4C6)]
    assert table1 == sorted(c for c in inverse.values()
                            if (0xAA <= c >> 8 <= 0xAF or c >> 8 >= 0xF8) and c & 0xFF >= 0xA1)
    pairs = sorted((u, c) for u, c in inverse.items()
                   if u >= 0x800 and not 0x4E02 <= u <= 0x9FA5 and not 0xE000 <= u <= 0xE864)
    assert len(pairs) == 734 and pairs[0][0] == 0x2010 and pairs[-1][0] == 0xFFE5
    assert (0x4E00, 0xD2BB) in pairs and (0x3000, 0xA1A1) in pairs
    pairs1 = sorted(((0xC0 | u >> 6) << 8 | 0x80 | (u & 0x3F), c) for u, c in inverse.items() if u < 0x800)
    assert all(u >= 0x80 for u in inverse if u < 0x800)
    assert len(pairs1) == 157 and pairs1[0][0] == 0xC2A4 and pairs1[-1][0] == 0xD191
    assert min(c for _, c in pairs1) == 0xA1A4 and max(c for _, c in pairs1) == 0xA8C0
    return table0, table1, pairs, pairs1


def bmp_index(table0, table1, pairs):
    """The encoder's single lookup for U+0000..U+FFFF, 0 where there is no
    code: what the flat tables and then the symbol pairs give, in that order;
    nothing below U+0800, which three-byte sequences reach only overlong."""
    symbols = dict(pairs)
    index = []
    for u in range(0x10000):
        if u < 0x800:
            index.append(0)
        elif 0x4E02 <= u <= 0x9FA5:
            index.append(table0[u - 0x4E02])
        elif 0xE000 <= u <= 0xE4C5:
            index.append(table1[u - 0xE000])
        else:
            index.append(symbols.get(u, 0))
    assert sum(1 for c in index if c) == 20900 + 1222 + 734
    return index


def reference():
    """BMP code points the "gbk" codec encodes in two bytes, ascending, as spans
    of consecutive code points [first, count] and their codes in that order."""
    spans, codes = [], []
    for u in range(0x10000):
        if 0xD800 <= u <= 0xDFFF:
            continue
        try:
            b = chr(u).encode("gbk")
        except UnicodeEncodeError:
            continue
        if len(b) != 2:
            continue
        if spans and sum(spans[-1]) == u:
            spans[-1][1] += 1
        else:
            spans.append([u, 1])
        codes.append(b[0] << 8 | b[1])
    return spans, codes


def rows(values, per_line):
    for i in range(0, len(values), per_line):
        yield "    " + ",".join(values[i:i + per_line]) + ","


def array(decl, values, per_line=16):
    return [decl + " = {"] + list(rows(values, per_line)) + ["};", ""]


def h(v):
    return "0x%04X" % v


HEADER = """// Generated by codec/tools/gen_gbk_tables.py from Python {version}'s "gbk"
// codec (code page 936), with the user-defined areas and unassigned codes
// numbered into the Private Use Area. Do not edit; run the script instead.
"""


def tables_source(table, table0, table1, pairs, pairs1, index):
    out = [HEADER.format(version=sys.version.split()[0]), '#include "convert_internal.h"', ""]
    out.append("// Row lead - 0x81, column trail - 0x40.")
    out += array("const uint16_t gs_gbk2uni_table[kGbkRows * kGbkCols]", [h(v) for v in table])
    out.append("// U+4E02 + i.")
    out += array("const uint16_t gs_uni2gbk_table0[kTable0Size]", [h(v) for v in table0])
    out.append("// U+E000 + i.")
    out += array("const uint16_t gs_uni2gbk_table1[kTable1Size]", [h(v) for v in table1])
    out.append("// {code point, GBK code}.")
    out += array("const uint16_t utf8_to_gbk_pairs[kUtf8ToGbkPairs][2]",
                 ["{%s,%s}" % (h(u), h(c)) for u, c in pairs], 8)
    out.append("// U+i, 0 for none; derived from the three above.")
    out += array("const uint16_t gs_uni2gbk_bmp[kBmpIndexSize]", [h(v) if v else "0" for v in index], 24)
    out.append("// {two-byte UTF-8 form, GBK code}.")
    out += array("const uint16_t utf8_to_gbk_pairs1[kUtf8ToGbkPairs1][2]",
                 ["{%s,%s}" % (h(u), h(c)) for u, c in pairs1], 8)
    return "\n".join(out)


def reference_source(spans, codes):
    out = [HEADER.format(version=sys.version.split()[0]).replace(
        "codec (code page 936), with the user-defined areas and unassigned codes\n"
        "// numbered into the Private Use Area.",
        "codec: every BMP code point that it encodes in two bytes.\n//"), '#include "codec/gbk_reference.h"', ""]
    out.append("const int kGbkReferenceSpanCount = %d;" % len(spans))
    out += array("const uint16_t kGbkReferenceSpans[][2]", ["{%s,%d}" % (h(u), n) for u, n in spans], 10)
    out.append("const int kGbkReferenceCodeCount = %d;" % len(codes))
    out.append("// Four hex digits per code.")
    out.append("const char kGbkReferenceCodes[] =")
    digits = ["%04X" % c for c in codes]
    out += ['    "%s"' % "".join(digits[i:i + 28]) for i in range(0, len(digits), 28)]
    out[-1] += ";"
    out.append("")
    return "\n".join(out)


def body(text):
    return text[text.index("#include"):]


def main():
    decode, table = build()
    check(decode, table)
    table0, table1, pairs, pairs1 = encode_lists(decode)
    index = bmp_index(table0, table1, pairs)
    spans, codes = reference()
    assert len(codes) == 21791 == sum(n for _, n in spans)
    files = {TABLES: tables_source(table, table0, table1, pairs, pairs1, index), REFERENCE: reference_source(spans, codes)}
    stale = []
    for path, text in files.items():
        if "--check" in sys.argv[1:]:
            with open(path, encoding="ascii") as f:
                # The header names the Python version; the data must not differ.
                if body(f.read()) != body(text):
                    stale.append(path)
        else:
            with open(path, "w", encoding="ascii", newline="\n") as f:
                f.write(text)
    if stale:
        sys.exit("out of date: " + ", ".join(stale))


if __name__ == "__main__":
    main()
