#include "queue/InlineValues.h"

#include <QSqlDriver>
#include <QSqlField>

namespace phv::queue::detail {

bool inlineValues(const QSqlDriver& driver, const QString& sql, const QVariantList& values, QString* result,
                  QString* error)
{
    QString text;
    text.reserve(sql.size() + 16 * values.size());
    qsizetype next = 0;
    QChar quote; // inside '…' or "…" while set
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            text += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            text += c;
        } else if (c == QLatin1Char('?')) {
            if (next >= values.size()) {
                ++next; // more placeholders than values
                break;
            }
            const QVariant& value = values.at(next++);
            QSqlField field(QString(), value.metaType());
            field.setValue(value);
            text += driver.formatValue(field);
        } else {
            text += c;
        }
    }
    if (next != values.size()) {
        *error = QStringLiteral("%1 values for the placeholders of a statement").arg(values.size());
        return false;
    }
    *result = text;
    return true;
}

} // namespace phv::queue::detail
