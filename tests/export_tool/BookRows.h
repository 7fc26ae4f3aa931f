#pragma once
// Reading an export back as a user's spreadsheet program does: every row of the first sheet
// of an XLSX (openpyxl) or XLS (xlrd) as JSON values (strings, numbers as doubles, null).

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace exporttest {

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonArray readBook(const QString& path)
{
    const QString script = R"(
import json, sys
path = sys.argv[1]
rows = []
if path.endswith('.xls'):
    import xlrd
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    for r in range(sheet.nrows):
        row = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            row.append(None if cell.ctype == xlrd.XL_CELL_EMPTY else cell.value)
        rows.append(row)
else:
    import openpyxl
    sheet = openpyxl.load_workbook(path, read_only=True).worksheets[0]
    rows = [list(r) for r in sheet.iter_rows(values_only=True)]
json.dump(rows, sys.stdout)
)";
    QProcess process;
    process.start("/usr/bin/python3", {"-c", script, path});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
}

} // namespace exporttest
