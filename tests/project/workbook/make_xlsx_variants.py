#!/usr/bin/python3
# Builds hand-made XLSX files that other producers write but our writer never does:
# inline strings, rich text runs with phonetic runs, cells without a reference or a type,
# numbers, a prefixed namespace, and relationships that point elsewhere than usual.
import sys
import zipfile

CT = """<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/book/main.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/book/data/first.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/book/strings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
</Types>"""
RELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="book/main.xml"/>
</Relationships>"""
WB = """<?xml version="1.0" encoding="UTF-8"?>
<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<x:sheets><x:sheet name="Hoja" sheetId="1" r:id="rIdS"/></x:sheets></x:workbook>"""
WBRELS = """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="data/first.xml"/>
<Relationship Id="rIdT" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/book/strings.xml"/>
</Relationships>"""
SST = """<?xml version="1.0" encoding="UTF-8"?>
<x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">
<x:si><x:t>plain &amp; simple</x:t></x:si>
<x:si><x:r><x:rPr><x:b/></x:rPr><x:t>bold </x:t></x:r><x:r><x:t xml:space="preserve">and plain</x:t></x:r><x:rPh sb="0" eb="1"><x:t>PHONETIC</x:t></x:rPh></x:si>
<x:si><x:t>cr_x000D_lf_x000A_esc_x005F_x0041_</x:t></x:si>
</x:sst>"""
SHEET = """<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<x:dimension ref="A1:Z99"/>
<x:sheetData>
<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c><x:c r="D1" t="inlineStr"><x:is><x:t>inline</x:t></x:is></x:c></x:row>
<x:row><x:c><x:v>12</x:v></x:c><x:c t="n"><x:v>0.5</x:v></x:c><x:c t="b"><x:v>1</x:v></x:c><x:c t="str"><x:v>formula text</x:v></x:c><x:c s="1"/></x:row>
<x:row r="4"><x:c r="B4" t="s"><x:v>2</x:v></x:c><x:c r="C4"><x:is><x:r><x:t>run1</x:t></x:r><x:r><x:t>run2</x:t></x:r></x:is></x:c></x:row>
</x:sheetData></x:worksheet>"""

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", CT)
    z.writestr("_rels/.rels", RELS)
    z.writestr("book/main.xml", WB)
    z.writestr("book/_rels/main.xml.rels", WBRELS)
    z.writestr("book/strings.xml", SST)
    z.writestr("book/data/first.xml", SHEET)
