#!/usr/bin/env python3
"""Writes register.xls: a small binary Excel (BIFF8) workbook in a compound file, byte for byte the same each run.

The first sheet mirrors register.xlsx and adds a row with a text outside Latin-1 and two kinds of stored numbers;
a second sheet must never be read. Run from this folder: python3 make_register_xls.py
"""
import struct

FIRST_SHEET = [
    [],
    ["K\u00fcrzel", "Name", None, "Ort & Halle"],
    ["B", "Werk S\u00fcd", None, None, "sub/b", 1.0],
    [],
    ["C.2", "Nord"],
    ["D", "Halle \u010d", ("rk", 42), 2.5],
]
SECOND_SHEET = [["not", "this", "sheet"]]


def record(kind, data=b""):
    return struct.pack("<HH", kind, len(data)) + data


def bof(substream):
    # BIFF8, build and year of the writer, no history flags, lowest version 6.
    return record(0x0809, struct.pack("<HHHHII", 0x0600, substream, 0x0DBB, 0x07CC, 0, 6))


def unicode_chars(text):
    try:
        return b"\x00" + text.encode("latin-1")
    except UnicodeEncodeError:
        return b"\x01" + text.encode("utf-16-le")


def xl_string(text):
    return struct.pack("<H", len(text)) + unicode_chars(text)


def short_xl_string(text):
    return struct.pack("<B", len(text)) + unicode_chars(text)


def rk_integer(value):
    return (value << 2) | 0x2


def sheet_stream(rows, strings):
    body = bof(0x0010)
    columns = max((len(r) for r in rows), default=0)
    body += record(0x0200, struct.pack("<IIHHH", 0, len(rows) + 2, 0, columns + 2, 0))
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is None:
                continue
            if isinstance(value, str):
                if value not in strings:
                    strings.append(value)
                body += record(0x00FD, struct.pack("<HHHI", r, c, 15, strings.index(value)))
            elif isinstance(value, tuple):
                body += record(0x027E, struct.pack("<HHHI", r, c, 15, rk_integer(value[1])))
            else:
                body += record(0x0203, struct.pack("<HHHd", r, c, 15, value))
    return body + record(0x000A)


def workbook_stream():
    strings = []
    sheets = [sheet_stream(FIRST_SHEET, strings), sheet_stream(SECOND_SHEET, strings)]
    names = ["Mandanten", "Andere"]

    def globals_part(offsets):
        part = bof(0x0005) + record(0x0042, struct.pack("<H", 1200)) + record(0x0022, struct.pack("<H", 0))
        for font in range(4):
            part += record(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) +
                           short_xl_string("Arial"))
        for xf in range(16):
            style = 0xFFF5 if xf < 15 else 0x0001
            part += record(0x00E0, struct.pack("<HHHBBBBIIH", 0, 0, style, 0x20, 0, 0, 0, 0, 0, 0x20C0))
        for name, offset in zip(names, offsets):
            part += record(0x0085, struct.pack("<IBB", offset, 0, 0) + short_xl_string(name))
        sst = struct.pack("<II", len(strings), len(strings)) + b"".join(xl_string(s) for s in strings)
        return part + record(0x00FC, sst) + record(0x000A)

    size = len(globals_part([0, 0]))
    offsets = []
    for s in sheets:
        offsets.append(size)
        size += len(s)
    stream = globals_part(offsets) + b"".join(sheets)
    # Streams under 4096 bytes would live in the mini stream; writers pad the workbook instead.
    return stream + b"\x00" * max(0, 4096 - len(stream))


def compound_file(stream):
    sector = 512
    end_of_chain, fat_sector, free = 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
    stream_sectors = (len(stream) + sector - 1) // sector
    directory_sector = 1 + stream_sectors
    fat = [fat_sector] + [i + 2 for i in range(stream_sectors - 1)] + [end_of_chain, end_of_chain]
    fat += [free] * (sector // 4 - len(fat))

    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\x00" * 16
    header += struct.pack("<HHHHH", 0x003E, 0x0003, 0xFFFE, 9, 6) + b"\x00" * 6
    header += struct.pack("<IIIIIIIII", 0, 1, directory_sector, 0, 4096, end_of_chain, 0, end_of_chain, 0)
    header += struct.pack("<I", 0) + struct.pack("<I", free) * 108

    def entry(name, kind, child, start, size):
        encoded = (name + "\x00").encode("utf-16-le") if name else b""
        return (encoded.ljust(64, b"\x00") + struct.pack("<HBB", len(encoded), kind, 1 if name else 0) +
                struct.pack("<III", free, free, child) + b"\x00" * 16 + struct.pack("<I", 0) + b"\x00" * 16 +
                struct.pack("<III", start, size, 0))

    directory = (entry("Root Entry", 5, 1, end_of_chain, 0) + entry("Workbook", 2, free, 1, len(stream)) +
                 entry("", 0, free, 0, 0) * 2)
    body = stream.ljust(stream_sectors * sector, b"\x00")
    return header + struct.pack("<%dI" % (sector // 4), *fat) + body + directory


if __name__ == "__main__":
    with open("register.xls", "wb") as out:
        out.write(compound_file(workbook_stream()))
