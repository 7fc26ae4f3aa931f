#pragma once
// A small project with the cases the exports must get right (escapes, quotes, line breaks,
// reviews, rotated and incomplete opening hours) and the rows expected from it, written
// out by hand for each layout.

#include "project/workbook/Workbook.h"
#include "support/QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace exportfixture {

struct Layout
{
    bool hoursInOneColumn;
    bool reviewsInOneCell;
};

// Part 1: records A (two reviews, hours starting on Wednesday) and B (nothing optional);
// part 2: record C (one review, only six hours entries). Data file with xlsParteNumero 2.
void writeSampleProject(const QString& folder);
// One of those two parts, also as a book of another type under the part's name.
void writeSamplePart(const QString& path, int partNumber, phv::workbook::Format format = phv::workbook::Format::Xlsx);

// The header of part 1 as the spreadsheet export writes it, and the data rows.
QStringList expectedSheetHeader(const Layout& layout);
QVector<QStringList> expectedSheetRows(const Layout& layout);
// The whole CSV file.
QByteArray expectedCsv(const Layout& layout);

// Every row of the first sheet of a book, trailing empty cells dropped.
QVector<QStringList> readSheet(const QString& path, QString* error = nullptr);

} // namespace exportfixture
