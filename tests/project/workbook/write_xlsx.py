#!/usr/bin/python3
# Writes a small XLSX with openpyxl for the reader tests: shared strings, a number, a
# boolean, a rich-text run cell is added by the test itself.
import sys

import openpyxl

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Data"
sheet["A1"] = "text one"
sheet["B1"] = 42
sheet["C1"] = 2.5
sheet["D1"] = True
sheet["A3"] = "line\nbreak"
sheet["E3"] = "last column"
book.save(sys.argv[1])
