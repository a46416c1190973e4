#!/usr/bin/env python3
"""Writes the standard Word templates (.docx) from the shipped HTML templates of the same name.

Every .html in data/System/Languages/<lng>/Templates/ (and the list's, which the program builds in) becomes a .docx
beside it with the same texts, tables and
placeholders; a placeholder tag "<!name/>" becomes its first alias between two "#" (the list becomes "#KeyTable#").
The logo has no alias and stays out. The output is byte for byte the same on every run (fixed member times and
order), so the committed files change only when a template does.

    python3 scripts/make-word-templates.py          # rewrite the .docx files
    python3 scripts/make-word-templates.py --check  # exit 1 when a committed file differs
"""
import html
import pathlib
import re
import sys
import zipfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
TEMPLATES = ["IssueKey", "ReturnKey", "Lost", "ReturnOverview", "HandoverOverview", "IssueCylinder", "LostCylinder",
             "List"]
# The list's HTML template is built into the program (BuiltInListTemplate): its body is the list alone.
BUILT_IN = {"List": '<html><body>\n<!list class="ListStyle" />\n</body></html>'}
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def aliases():
    """New placeholder name -> its first alias (the second where the first holds a colon), from the program's own
    placeholder list."""
    source = (ROOT / "output" / "OutputQuittungUnit.cpp").read_text(encoding="utf-8")
    rows = re.findall(r'\{"([a-z.]+)", "([^"]*)", "([^"]*)"\}', source)
    return {new: second if ":" in first and second else first for new, first, second in rows}


ALIAS = aliases()


def text_of(fragment):
    """The HTML fragment as plain text with every placeholder as "#Alias#"."""
    def placeholder(match):
        name = match.group(1).lower()
        if name == "image":
            return ""
        if name not in ALIAS:
            raise SystemExit("placeholder without alias: " + name)
        # A prefix or suffix stays as text around the field (the Word filler drops a ", " after an empty value).
        attributes = dict(re.findall(r'(prefix|suffix)="([^"]*)"', match.group(2)))
        return attributes.get("prefix", "") + "#" + ALIAS[name] + "#" + attributes.get("suffix", "")

    fragment = re.sub(r"<!([A-Za-z.]+)([^>]*)>", placeholder, fragment)
    fragment = re.sub(r"<[^>]+>", "", fragment)
    return html.unescape(fragment).strip()


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def run(text, bold=False, size=None, color=None):
    props = ""
    if bold:
        props += "<w:b/><w:bCs/>"
    if color:
        props += '<w:color w:val="%s"/>' % color
    if size:
        props += '<w:sz w:val="%d"/><w:szCs w:val="%d"/>' % (size, size)
    props = "<w:rPr>%s</w:rPr>" % props if props else ""
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (props, esc(text))


def paragraph(text="", bold=False, size=None, color=None, before=None, after=None):
    ppr = ""
    if before is not None or after is not None:
        ppr = '<w:pPr><w:spacing w:before="%d" w:after="%d"/></w:pPr>' % (before or 0, 120 if after is None else after)
    return "<w:p>%s%s</w:p>" % (ppr, run(text, bold, size, color) if text else "")


def cell(width, content, borders=""):
    tcpr = '<w:tcW w:w="%d" w:type="dxa"/>' % width
    if borders:
        tcpr += "<w:tcBorders>%s</w:tcBorders>" % borders
    return "<w:tc><w:tcPr>%s</w:tcPr>%s</w:tc>" % (tcpr, content)


def table(widths, rows, borders):
    grid = "".join('<w:gridCol w:w="%d"/>' % w for w in widths)
    body = "".join("<w:tr>%s</w:tr>" % "".join(r) for r in rows)
    return ('<w:tbl><w:tblPr><w:tblW w:w="5000" w:type="pct"/><w:tblBorders>%s</w:tblBorders>'
            '<w:tblLayout w:type="fixed"/><w:tblCellMar><w:top w:w="60" w:type="dxa"/>'
            '<w:left w:w="100" w:type="dxa"/><w:bottom w:w="60" w:type="dxa"/><w:right w:w="100" w:type="dxa"/>'
            "</w:tblCellMar></w:tblPr><w:tblGrid>%s</w:tblGrid>%s</w:tbl>" % (borders, grid, body))


GREY_LINE = '<w:%s w:val="single" w:sz="4" w:space="0" w:color="808080"/>'
TEXT_WIDTH = 9638  # A4 with 2 cm margins, in twips


def body_of(source):
    """The template's body as WordprocessingML blocks, line by line of the HTML."""
    body = source[source.index("<body>") + len("<body>"):source.index("</body>")]
    blocks = []
    data_rows = None
    for line in (l.strip() for l in body.splitlines()):
        if not line:
            continue
        if data_rows is not None:
            if line == "</table>":
                label, value = TEXT_WIDTH * 3 // 10, TEXT_WIDTH - TEXT_WIDTH * 3 // 10
                rows = [[cell(label, paragraph(l, bold=True, after=0)), cell(value, paragraph(v, after=0))]
                        for l, v in data_rows]
                blocks.append(table([label, value], rows, GREY_LINE % "bottom" + GREY_LINE % "insideH"))
                blocks.append(paragraph(after=0))
                data_rows = None
                continue
            m = re.fullmatch(r'<tr><td class="Label">(.*?)</td><td>(.*?)</td></tr>', line)
            if not m:
                raise SystemExit("unexpected row: " + line)
            data_rows.append((text_of(m.group(1)), text_of(m.group(2))))
            continue
        if line.startswith('<table class="Head">'):
            first = re.search(r"<td>(.*?)</td>", line).group(1)
            blocks.append(paragraph(text_of(first), bold=True))
        elif line.startswith("<h1>"):
            blocks.append(paragraph(text_of(line), bold=True, size=32, before=120, after=120))
        elif line == '<table class="Data">':
            data_rows = []
        elif line.startswith('<p class="Small">'):
            blocks.append(paragraph(text_of(line), size=18, color="606060", before=240))
        elif line.startswith("<p>"):
            blocks.append(paragraph(text_of(line)))
        elif line.startswith("<!list"):
            blocks.append(paragraph("#KeyTable#"))
        elif line.startswith('<table class="Sign">'):
            # Captions side by side in one row, or one below the other with room to sign above each line.
            half = TEXT_WIDTH // 2
            top = '<w:top w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
            for row in re.findall(r"<tr>(.*?)</tr>", line):
                texts = [text_of(t) for t in re.findall(r"<td>(.*?)</td>", row)]
                widths = [half] * len(texts)
                blocks.append(paragraph(before=720, after=0))
                blocks.append(table(widths, [[cell(half, paragraph(t, after=0), top) for t in texts]], ""))
        else:
            raise SystemExit("unexpected line: " + line)
    return "".join(blocks)


def document_xml(source):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s'
            '<w:p/><w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
            '<w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" w:header="708" w:footer="708"'
            ' w:gutter="0"/></w:sectPr></w:body></w:document>' % (W, R, body_of(source)))


STYLES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
          '<w:styles xmlns:w="%s"><w:docDefaults><w:rPrDefault><w:rPr>'
          '<w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:eastAsia="Arial" w:cs="Arial"/>'
          '<w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="%s"/></w:rPr></w:rPrDefault>'
          '<w:pPrDefault><w:pPr><w:spacing w:after="120" w:line="264" w:lineRule="auto"/></w:pPr></w:pPrDefault>'
          '</w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>'
          '</w:style><w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>'
          '<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/>'
          '<w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/>'
          '</w:tblCellMar></w:tblPr></w:style></w:styles>')

CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
                 '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Override PartName="/word/document.xml" ContentType="application/'
                 'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
                 '<Override PartName="/word/styles.xml" ContentType="application/'
                 'vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/></Types>')

PACKAGE_RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
                '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                'officeDocument" Target="word/document.xml"/></Relationships>')

DOCUMENT_RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
                 '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                 'styles" Target="styles.xml"/></Relationships>')


def docx_bytes(source, language):
    import io
    members = [("[Content_Types].xml", CONTENT_TYPES), ("_rels/.rels", PACKAGE_RELS),
               ("word/document.xml", document_xml(source)), ("word/_rels/document.xml.rels", DOCUMENT_RELS),
               ("word/styles.xml", STYLES % (W, "de-DE" if language == "de" else "en-GB"))]
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as zf:
        for name, text in members:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0
            zf.writestr(info, text.encode("utf-8"), compresslevel=9)
    return buffer.getvalue()


def main():
    check = "--check" in sys.argv[1:]
    differing = []
    for language in ("de", "en"):
        folder = ROOT / "data" / "System" / "Languages" / language / "Templates"
        for name in TEMPLATES:
            source = BUILT_IN.get(name) or (folder / (name + ".html")).read_text(encoding="utf-8")
            target = folder / (name + ".docx")
            data = docx_bytes(source, language)
            if check:
                if not target.exists() or target.read_bytes() != data:
                    differing.append(str(target.relative_to(ROOT)))
            else:
                target.write_bytes(data)
    if differing:
        print("differs from its HTML template:", *differing, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
