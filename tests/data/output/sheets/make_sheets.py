#!/usr/bin/env python3
"""Writes the small workbooks the spreadsheet reader is tested with, byte for byte the same each run.

sheet.xlsx and sheet.ods are written part by part as an office program writes them (shared strings, inline
strings, cell styles with the built-in date format 14 and an own "dd.mm.yyyy" format, a formula with its cached
value, repeated and covered cells, a second sheet that must never be read); sheet.xls is a binary Excel (BIFF8)
workbook in a compound file with a date cell through an own format record. Run from this folder:
python3 make_sheets.py
"""
import struct
import zipfile

STAMP = (2024, 1, 1, 0, 0, 0)


def write_zip(name, members):
    with zipfile.ZipFile(name, "w") as z:
        for member, data, method in members:
            info = zipfile.ZipInfo(member, STAMP)
            info.compress_type = method
            z.writestr(info, data)


MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def xlsx():
    types = (HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/></Types>')
    rels = HEAD + f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>'
    # The second sheet comes first in the package; the workbook names "Schlüssel" first.
    workbook = (HEAD + f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
                '<sheet name="Schl\u00fcssel" sheetId="1" r:id="rId7"/><sheet name="Andere" sheetId="2" r:id="rId2"/>'
                '</sheets></workbook>')
    wbrels = (HEAD + f'<Relationships xmlns="{PKG}">'
              f'<Relationship Id="rId2" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
              f'<Relationship Id="rId7" Type="{REL}/worksheet" Target="/xl/worksheets/sheet2.xml"/>'
              f'<Relationship Id="rId3" Type="{REL}/styles" Target="styles.xml"/>'
              f'<Relationship Id="rId4" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    styles = (HEAD + f'<styleSheet xmlns="{MAIN}"><numFmts count="2">'
              '<numFmt numFmtId="164" formatCode="dd\\.mm\\.yyyy"/><numFmt numFmtId="165" formatCode="0.00"/></numFmts>'
              '<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/>'
              '<xf numFmtId="164" applyNumberFormat="1"/><xf numFmtId="165" applyNumberFormat="1"/>'
              '<xf numFmtId="49" applyNumberFormat="1"/></cellXfs></styleSheet>')
    strings = ["Schl\u00fcssel", "Nummer", "Datum", "Betrag", "Haupteingang", "0012", "Ende",
               "Zeile_x000D_\nzwei"]
    sst = (HEAD + f'<sst xmlns="{MAIN}" count="{len(strings)}" uniqueCount="{len(strings)}">' +
           "".join(f'<si><t xml:space="preserve">{s}</t></si>' for s in strings[:-1]) +
           # rich text with a phonetic run that is not part of the text
           f'<si><r><t>{strings[-1][:5]}</t></r><r><t xml:space="preserve">{strings[-1][5:]}</t></r>'
           '<rPh sb="0" eb="1"><t>x</t></rPh></si></sst>')
    sheet = (HEAD + f'<worksheet xmlns="{MAIN}"><dimension ref="A1:E5"/><sheetData>'
             '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>'
             '<c r="D1" t="s"><v>3</v></c></row>'
             '<row r="2"><c r="A2" t="s"><v>4</v></c><c r="B2" t="s" s="4"><v>5</v></c><c r="C2" s="1"><v>45323</v></c>'
             '<c r="D2"><v>2.5</v></c><c r="E2" s="4"/></row>'
             '<row r="3"><c r="A3" t="inlineStr"><is><t>S\u00fcd &amp; T\u00fcr</t></is></c><c r="B3"><v>42</v></c>'
             '<c r="C3" s="2"><v>45337</v></c><c r="D3"><f>B3*2</f><v>84</v></c></row>'
             '<row r="5"><c r="A5" t="s"><v>6</v></c><c r="B5" t="s"><v>7</v></c><c r="C5" t="str"><f>A5</f><v>Ende</v></c>'
             '<c r="D5" t="b"><v>1</v></c></row>'
             '</sheetData></worksheet>')
    other = HEAD + f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>nicht lesen</t></is></c></row></sheetData></worksheet>'
    D = zipfile.ZIP_DEFLATED
    write_zip("sheet.xlsx", [("[Content_Types].xml", types, D), ("_rels/.rels", rels, D),
                             ("xl/workbook.xml", workbook, D), ("xl/_rels/workbook.xml.rels", wbrels, D),
                             ("xl/styles.xml", styles, D), ("xl/sharedStrings.xml", sst, D),
                             ("xl/worksheets/sheet1.xml", other, D), ("xl/worksheets/sheet2.xml", sheet, D)])


NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.2"')


def ods():
    def cell(inner, attrs=""):
        return f'<table:table-cell{attrs}>{inner}</table:table-cell>'
    rows = [
        "".join(cell(f'<text:p>{t}</text:p>', ' office:value-type="string"') for t in
                ["Schl\u00fcssel", "Nummer", "Datum", "Betrag"]),
        cell('<text:p>Haupt<text:s/>eingang</text:p>', ' office:value-type="string"') +
        cell('<text:p>0012</text:p>', ' office:value-type="string"') +
        cell('<text:p>01.02.2024</text:p>', ' table:style-name="ce1" office:value-type="date" office:date-value="2024-02-01"') +
        cell('<text:p>2,50</text:p>', ' office:value-type="float" office:value="2.5"') +
        '<table:table-cell table:number-columns-repeated="1020"/>',
        cell('<text:p>S\u00fcd &amp; T\u00fcr</text:p><office:annotation><text:p>Notiz</text:p></office:annotation>',
             ' office:value-type="string"') +
        cell('<text:p>42</text:p>', ' office:value-type="float" office:value="42"') +
        cell('<text:p>15.02.2024</text:p>', ' office:value-type="date" office:date-value="2024-02-15"') +
        cell('<text:p>84</text:p>', ' table:formula="of:=[.B3]*2" office:value-type="float" office:value="84"'),
        None,
        cell('<text:p>Ende</text:p>', ' table:number-columns-spanned="2" office:value-type="string"') +
        '<table:covered-table-cell/>' + cell('<text:p>Zeile</text:p><text:p>zwei</text:p>', ' office:value-type="string"'),
    ]
    body = ""
    for r in rows:
        body += ('<table:table-row table:number-rows-repeated="1"><table:table-cell table:number-columns-repeated="4"/></table:table-row>'
                 if r is None else f'<table:table-row>{r}</table:table-row>')
    body += '<table:table-row table:number-rows-repeated="1048570"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>'
    content = (HEAD + f'<office:document-content {NS}><office:body><office:spreadsheet>'
               '<table:table table:name="Schl\u00fcssel"><table:table-column table:number-columns-repeated="1024"/>' + body +
               '</table:table><table:table table:name="Andere"><table:table-row>'
               '<table:table-cell office:value-type="string"><text:p>nicht lesen</text:p></table:table-cell>'
               '</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>')
    manifest = ('<?xml version="1.0" encoding="UTF-8"?>\n<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
                '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>')
    write_zip("sheet.ods", [("mimetype", "application/vnd.oasis.opendocument.spreadsheet", zipfile.ZIP_STORED),
                            ("content.xml", content, zipfile.ZIP_DEFLATED),
                            ("META-INF/manifest.xml", manifest, zipfile.ZIP_DEFLATED)])


# The binary workbook: texts (shared), a floating-point and a packed integer number, dates through both formats.
XLS_FIRST = [
    ["Schl\u00fcssel", "Nummer", "Datum", "Betrag"],
    ["Haupteingang", "0012", ("date", 45323.0, 17), 2.5],
    ["S\u00fcd & T\u00fcr \u010d", ("rk", 42), ("date", 45337.0, 16), 84.0],
    [],
    ["Ende"],
]
XLS_SECOND = [["nicht lesen"]]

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
            elif isinstance(value, tuple) and value[0] == "date":
                body += record(0x0203, struct.pack("<HHHd", r, c, value[2], value[1]))
            elif isinstance(value, tuple):
                body += record(0x027E, struct.pack("<HHHI", r, c, 15, rk_integer(value[1])))
            else:
                body += record(0x0203, struct.pack("<HHHd", r, c, 15, value))
    return body + record(0x000A)


def workbook_stream(FIRST_SHEET, SECOND_SHEET):
    strings = []
    sheets = [sheet_stream(FIRST_SHEET, strings), sheet_stream(SECOND_SHEET, strings)]
    names = ["Schl\u00fcssel", "Andere"]

    def globals_part(offsets):
        part = bof(0x0005) + record(0x0042, struct.pack("<H", 1200)) + record(0x0022, struct.pack("<H", 0))
        for font in range(4):
            part += record(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) +
                           short_xl_string("Arial"))
        part += record(0x041E, struct.pack("<HHB", 164, 10, 0) + b"dd.mm.yyyy")
        for xf in range(16):
            style = 0xFFF5 if xf < 15 else 0x0001
            part += record(0x00E0, struct.pack("<HHHBBBBIIH", 0, 0, style, 0x20, 0, 0, 0, 0, 0, 0x20C0))
        # 16: the own date format, 17: the built-in date format 14
        for fmt in (164, 14):
            part += record(0x00E0, struct.pack("<HHHBBBBIIH", 0, fmt, 0x0000, 0x20, 0, 0, 0, 0, 0, 0x20C0))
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



def xls():
    with open("sheet.xls", "wb") as out:
        out.write(compound_file(workbook_stream(XLS_FIRST, XLS_SECOND)))


if __name__ == "__main__":
    xlsx()
    ods()
    xls()
