#include "app/ResultsSortModel.h"

#include "common/PlaceRecord.h"
#include "project/files/DuplicateKeys.h"

#include "app/ResultsModel.h"

namespace phv::ui {

void ResultsSortModel::showOnlyKeys(const std::optional<QSet<int32_t>>& keys)
{
    m_keys = keys;
    invalidateFilter();
}

bool ResultsSortModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (!m_keys)
        return true;
    // The stored texts, as the key was made of them.
    const auto* results = qobject_cast<const ResultsModel*>(sourceModel());
    if (!results || sourceRow >= results->store().lines.size())
        return false;
    const QString& line = results->store().lines.at(sourceRow);
    return m_keys->contains(DuplicateKeys::keyFor(ResultsModel::field(line, phv::place::ColName),
                                                  ResultsModel::field(line, phv::place::ColAddress)));
}

ResultsSortModel::ResultsSortModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Rows that arrive or change during a run take their sorted place at once.
    setDynamicSortFilter(true);
}

void ResultsSortModel::sortByHeader(int column)
{
    QAbstractItemModel* source = sourceModel();
    if (!source || column < 0 || column >= source->columnCount())
        return;
    int mark = text::SortNone;
    if (column == sortColumn())
        mark = sortOrder() == Qt::AscendingOrder ? text::SortAscending : text::SortDescending;
    QStringList texts;
    const int rows = source->rowCount();
    texts.reserve(rows);
    for (int row = 0; row < rows; ++row)
        texts << source->index(row, column).data().toString();
    const int type = (column == 2 || column == 3) ? int(text::CellInteger) : text::SortTypeDetect;
    m_plan = text::planColumnSort(texts, type, text::SortToggle, mark);
    const Qt::SortOrder order = m_plan.direction == text::SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The same column and order would not sort again, but the plan may have changed.
    if (column == sortColumn() && order == sortOrder())
        invalidate();
    else
        sort(column, order);
}

void ResultsSortModel::clearSort()
{
    m_plan = text::SortPlan();
    sort(-1);
}

QVariant ResultsSortModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::BackgroundRole && index.isValid())
        return ResultsModel::rowBackground(index.row());
    return QSortFilterProxyModel::data(index, role);
}

bool ResultsSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Qt turns the order round for descending; the comparison itself is always ascending.
    return text::compareCells(left.data().toString(), right.data().toString(), m_plan.type, text::SortAscending,
                              m_plan.dateMask) < 0;
}

} // namespace phv::ui
