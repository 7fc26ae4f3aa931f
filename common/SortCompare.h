#pragma once
// Sorting a list by clicking a column header: resolving the requested type and direction,
// choosing the date mask and comparing two cell texts. The list control itself (header
// marks, scrolling) belongs to its window; everything that decides the order is here.

#include "common/TextUtils.h"

#include <QStringList>
#include <QVector>

namespace phv::text {

enum SortDirection : int { SortToggle = -1, SortNone = 0, SortAscending = 1, SortDescending = 2 };

// Requested type 4: detect the type from the column's texts.
constexpr int SortTypeDetect = 4;

// Resolves the toggle request (-1) from the mark the column header shows now (SortNone,
// SortAscending or SortDescending): no mark or descending gives ascending, ascending gives
// descending. Ascending and descending requests are returned unchanged.
int resolveSortDirection(int requested, int currentMark);

// The common cell type of the first, middle and last rows, or text when they differ.
CellType resolveSortType(const QString& first, const QString& middle, const QString& last);

// Index of the middle row sampled for detection: row count divided by 2, rounded down.
inline int middleRowIndex(int rowCount)
{
    return rowCount / 2;
}

// The mask to sort a date column with: the first row's mask, replaced by the last row's
// and then the middle row's when that one differs and is month-first. Empty when any of
// the three is not a known date shape; the column is then sorted as text.
QString chooseDateMask(const QString& first, const QString& last, const QString& middle);

// Negative when a goes before b, positive when after, 0 for identical texts.
// `type` is 0..3 (CellType); `direction` SortAscending or SortDescending; `dateMask` is
// used for dates only.
int compareCells(const QString& a, const QString& b, int type, int direction, const QString& dateMask = QString());

struct SortPlan
{
    CellType type = CellText;
    int direction = SortAscending;
    QString dateMask;
};

// Resolves type (0..3 or SortTypeDetect) and direction (1, 2 or -1 with the header's current
// mark) for a column holding `columnTexts` in row order.
SortPlan planColumnSort(const QStringList& columnTexts, int requestedType, int requestedDirection,
                        int currentMark = SortNone);

// The row order that sorts `columnTexts` by the plan: result[i] is the original row shown
// at position i. Rows that compare equal keep their relative order.
QVector<int> sortedRowOrder(const QStringList& columnTexts, const SortPlan& plan);

} // namespace phv::text
