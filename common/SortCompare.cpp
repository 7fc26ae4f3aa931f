/*
 * Decides a column's row order in two stages. planColumnSort settles direction, type and date mask
 * once, looking only at the first, middle and last texts, and sortedRowOrder then applies that one
 * plan to the whole column through compareCells. Because three rows speak for the column, the
 * other rows may not fit the chosen type, and the comparison has to cope with them.
 */
#include "common/SortCompare.h"

#include <algorithm>
#include <numeric>

namespace phv::text {
namespace {

// Lets decimalValue, which stops at a comma, read "3,5" as 3.5; left as they are, "3,5" and "3,9"
// would both read as 3.
QString firstCommaAsPoint(const QString& text)
{
    QString result = text;
    const int comma = result.indexOf(QLatin1Char(','));
    if (comma >= 0)
        result[comma] = QLatin1Char('.');
    return result;
}

// Texts that are not a date of the mask's shape sort before every date.
bool dateLess(const std::optional<qint64>& a, const std::optional<qint64>& b)
{
    // Two texts without a date are not less than each other either way, so they tie.
    if (!a || !b)
        return !a && b;
    return *a < *b;
}

} // namespace

int resolveSortDirection(int requested, int currentMark)
{
    if (requested != SortToggle)
        return requested;
    return currentMark == SortAscending ? SortDescending : SortAscending;
}

CellType resolveSortType(const QString& first, const QString& middle, const QString& last)
{
    const CellType type = cellType(first);
    return cellType(middle) == type && cellType(last) == type ? type : CellText;
}

QString chooseDateMask(const QString& first, const QString& last, const QString& middle)
{
    QString chosen = dateMask(first);
    if (chosen.isEmpty())
        return QString();
    for (const QString& other : {last, middle}) {
        const QString mask = dateMask(other);
        if (mask.isEmpty())
            return QString();
        // A second field up to 12 looks day-first, so "03/04/2020" gives a "%dd" mask; a later
        // "03/25/2020" can only be month-first and takes over.
        if (mask != chosen && mask.startsWith(QLatin1String("%mm")))
            chosen = mask;
    }
    return chosen;
}

int compareCells(const QString& a, const QString& b, int type, int direction, const QString& dateMask)
{
    if (a == b)
        return 0;
    const bool descending = direction == SortDescending;
    switch (type) {
    case CellInteger: {
        const qint64 x = integerValue(a), y = integerValue(b);
        // Equal values in different texts, such as "7" and "07", give 1 whichever way round they
        // are passed. Descending therefore swaps the operands: negating the result would put each
        // before the other and break the ordering the sort needs.
        return (descending ? y < x : x < y) ? -1 : 1;
    }
    case CellDecimal: {
        const double x = decimalValue(firstCommaAsPoint(a)), y = decimalValue(firstCommaAsPoint(b));
        if (descending)
            return y >= x ? 1 : -1;
        return y > x ? -1 : 1;
    }
    case CellDate: {
        const auto x = parseDate(dateMask, a), y = parseDate(dateMask, b);
        return (descending ? dateLess(y, x) : dateLess(x, y)) ? -1 : 1;
    }
    default: {
        const int order = QString::compare(a, b, Qt::CaseInsensitive);
        const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
        return descending ? -sign : sign;
    }
    }
}

SortPlan planColumnSort(const QStringList& columnTexts, int requestedType, int requestedDirection, int currentMark)
{
    SortPlan plan;
    plan.direction = resolveSortDirection(requestedDirection, currentMark);
    // first() and last() need at least one row.
    if (columnTexts.isEmpty())
        return plan;
    const QString& first = columnTexts.first();
    const QString& last = columnTexts.last();
    const QString& middle = columnTexts.at(middleRowIndex(int(columnTexts.size())));
    // A requested type outside 0 to 4 leaves the plan's default, text.
    if (requestedType == SortTypeDetect)
        plan.type = resolveSortType(first, middle, last);
    else if (requestedType >= CellText && requestedType <= CellDate)
        plan.type = CellType(requestedType);
    if (plan.type == CellDate) {
        plan.dateMask = chooseDateMask(first, last, middle);
        if (plan.dateMask.isEmpty())
            plan.type = CellText;
    }
    return plan;
}

QVector<int> sortedRowOrder(const QStringList& columnTexts, const SortPlan& plan)
{
    QVector<int> order(columnTexts.size());
    std::iota(order.begin(), order.end(), 0);
    // Only a result below zero counts, so ties reported as 1 stay in row order.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        return compareCells(columnTexts.at(x), columnTexts.at(y), plan.type, plan.direction, plan.dateMask) < 0;
    });
    return order;
}

} // namespace phv::text
