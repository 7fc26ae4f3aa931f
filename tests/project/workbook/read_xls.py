#!/usr/bin/python3
# Dumps every cell of the first sheet of an XLS file as JSON, read with xlrd (an
# independent reader): {"rows": [[row, col, type, text], ...], "sheet": name}
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
cells = []
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_EMPTY:
            continue
        kind = "str" if cell.ctype == xlrd.XL_CELL_TEXT else "other"
        cells.append([r, c, kind, str(cell.value)])
json.dump({"rows": cells, "sheet": sheet.name}, sys.stdout, ensure_ascii=True)
