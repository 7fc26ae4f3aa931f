#pragma once
// The order the results list shows. The run rewrites rows by index (row N = record N) while
// it goes on, so the rows of ResultsModel never move: a header click sorts this view over
// them, with the comparison of common/SortCompare.

#include "common/SortCompare.h"

#include <QSortFilterProxyModel>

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

    // Alternating colours follow the shown row, not the record.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    text::SortPlan m_plan;
};

} // namespace phv::ui
