#pragma once
// The order the results list shows. The run rewrites rows by index (row N = record N) while
// it goes on, so the rows of ResultsModel never move: a header click sorts this view over
// them, with the comparison of common/SortCompare.

#include "common/SortCompare.h"

#include <QSet>
#include <QSortFilterProxyModel>

#include <cstdint>
#include <optional>

namespace phv::ui {

class ResultsSortModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ResultsSortModel(QObject* parent = nullptr);

    // A click on the header of `column`: ascending, or descending when the column is
    // sorted ascending now. Columns 2 and 3 compare as integers, the others by the type
    // their texts show.
    void sortByHeader(int column);
    // Back to the rows' own order.
    void clearSort();

    // After a refresh: only the rows whose duplicate key (name + address) is in `keys`; no
    // keys shows every row.
    void showOnlyKeys(const std::optional<QSet<int32_t>>& keys);

    // Alternating colours follow the shown row, not the record.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    text::SortPlan m_plan;
    std::optional<QSet<int32_t>> m_keys;
};

} // namespace phv::ui
