#pragma once
// The rows of the results list: a virtual table over the record-line array (one record
// line per row, its 24 fields joined by LF). The list asks for cells; nothing per row is
// created. The array may be longer than the row count the list shows.

#include "common/PlaceRecord.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QStringList>
#include <QVector>

namespace phv::ui {

class ResultsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 24;

    explicit ResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The record-line array and record list the rows come from (owned by the model).
    RecordLines& store() { return m_store; }
    const RecordLines& store() const { return m_store; }

    // The number of rows the list shows (cells beyond the array answer empty).
    void setShownRowCount(int rows);
    int shownRowCount() const { return m_rows; }
    // Line `row` changed; with grow, one more row is shown.
    void lineChanged(int row, bool grow);

    void setTitles(const QStringList& titles);
    void setTitle(int column, const QString& title);
    QString title(int column) const;

    // Empties the array, the record list and the rows.
    void clear();

    // Field `column` of a record line (fields split at LF); empty when missing.
    static QString field(const QString& line, int column);
    // The background of the list's row `row` (rows alternate in colour).
    static QBrush rowBackground(int row);

private:
    RecordLines m_store;
    QStringList m_titles;
    int m_rows = 0;
};

} // namespace phv::ui
