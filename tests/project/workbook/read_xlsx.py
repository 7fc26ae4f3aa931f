#!/usr/bin/python3
# Dumps every cell of the first sheet of an XLSX file as JSON, read with openpyxl
# (an independent reader): {"rows": [[row, col, type, text], ...], "sheet": name}.
# openpyxl hands out the "_xHHHH_" escapes of the file as they stand; its own unescape
# turns them into the characters, as spreadsheet programs show them.
import json
import sys

import openpyxl
from openpyxl.utils.escape import unescape

book = openpyxl.load_workbook(sys.argv[1], read_only=True)
sheet = book.worksheets[0]
cells = []
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        cells.append([cell.row - 1, cell.column - 1, type(cell.value).__name__, unescape(cell.value) if isinstance(cell.value, str) else str(cell.value)])
json.dump({"rows": cells, "sheet": sheet.title}, sys.stdout, ensure_ascii=True)
