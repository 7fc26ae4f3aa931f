#pragma once
// Titles and widths of the 24 columns of the results list.

#include <QStringList>
#include <QVector>

struct STRconfig;
class LanguageTable;

namespace phv::ui {

// Column titles: the workbook's header texts (place::headerTexts).
QStringList resultColumnTitles(const LanguageTable& language);

// Widths at 96 dots per inch for a list `listWidth` wide (also at 96 dots per inch). A width
// of 0 hides the column. Column 0 takes round(listWidth × 1.5) minus the other widths except
// column 22, minus 30, kept within 140..300.
QVector<int> resultColumnWidths(const STRconfig& config, int listWidth);

} // namespace phv::ui
