#include "app/ResultsModel.h"

#include <QBrush>
#include <QColor>

namespace phv::ui {

ResultsModel::ResultsModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    for (int column = 0; column < ColumnCount; ++column)
        m_titles << QString();
}

int ResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ResultsModel::field(const QString& line, int column)
{
    if (line.isEmpty() || column < 0)
        return QString();
    qsizetype start = 0;
    for (int skipped = 0; skipped < column; ++skipped) {
        const qsizetype next = line.indexOf(QLatin1Char('\n'), start);
        if (next < 0)
            return QString();
        start = next + 1;
    }
    qsizetype end = line.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = line.size();
    return line.mid(start, end - start);
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (index.row() < m_store.lines.size()) {
            QString text = field(m_store.lines.at(index.row()), index.column());
            // A CR inside a field stands for a line break within the field.
            if (role == Qt::DisplayRole)
                text.replace(QLatin1Char('\r'), QLatin1Char(' '));
            else
                text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            return text;
        }
        return QString();
    case Qt::BackgroundRole:
        return rowBackground(index.row());
    case Qt::ForegroundRole:
        return QBrush(QColor(90, 0, 10));
    default:
        return QVariant();
    }
}

QBrush ResultsModel::rowBackground(int row)
{
    return QBrush(row % 2 == 0 ? QColor(250, 250, 240) : QColor(255, 238, 210));
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return m_titles.value(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

void ResultsModel::setShownRowCount(int rows)
{
    rows = qMax(0, rows);
    if (rows == m_rows)
        return;
    if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
}

void ResultsModel::lineChanged(int row, bool grow)
{
    if (grow && row >= m_rows)
        setShownRowCount(row + 1);
    else if (grow)
        setShownRowCount(m_rows + 1);
    if (row >= 0 && row < m_rows)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void ResultsModel::setTitles(const QStringList& titles)
{
    for (int column = 0; column < ColumnCount; ++column)
        m_titles[column] = titles.value(column);
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void ResultsModel::setTitle(int column, const QString& title)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_titles[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString ResultsModel::title(int column) const
{
    return m_titles.value(column);
}

void ResultsModel::clear()
{
    beginResetModel();
    m_store.clear();
    m_rows = 0;
    endResetModel();
}

} // namespace phv::ui
