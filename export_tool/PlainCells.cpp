/*
 * Decides whether a cell's text is a number and prepares numbers and texts for a sheet or a CSV
 * line. number() first tests the shape of the text, then brings it to the C locale's form and
 * converts it; whatever fails stays text for the caller. The functions share no state and can be
 * called in any order.
 */
#include "export_tool/PlainCells.h"

#include <QStringList>

namespace plaincells {

namespace {

QString withoutSeparators(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.isDigit())
            result += c;
    }
    return result;
}

// Digits with an optional sign, and at most one separator (',' or '.') between digits.
bool isDecimal(const QString& text)
{
    int position = (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) ? 1 : 0;
    int digits = 0;
    bool separator = false;
    bool digitAfterSeparator = false;
    for (; position < text.size(); ++position) {
        const QChar c = text.at(position);
        // isDigit() also accepts the digits of other scripts; the limit of 128 keeps to 0-9.
        if (c.isDigit() && c.unicode() < 128) {
            ++digits;
            // Becomes true with the first digit after a separator, so "4," is refused at the end.
            // ".5" fails earlier, because a separator needs a digit before it.
            digitAfterSeparator = separator;
        } else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !separator && digits > 0) {
            separator = true;
        } else {
            return false;
        }
    }
    return digits > 0 && (!separator || digitAfterSeparator);
}

// Digits in groups of three after the first, split by ',', '.' or a blank ("1.234", "12 345").
bool isGroupedCount(const QString& text)
{
    QStringList groups;
    QString group;
    for (const QChar c : text) {
        if (c == QLatin1Char('.') || c == QLatin1Char(',') || c.isSpace()) {
            groups << group;
            group.clear();
        } else {
            group += c;
        }
    }
    // The last group has no separator after it and is added here: "1.234" gives "1" and "234".
    groups << group;
    // Fewer than two groups means no separator at all; such a text is left to isDecimal().
    if (groups.size() < 2 || groups.first().isEmpty() || groups.first().size() > 3)
        return false;
    for (int i = 1; i < groups.size(); ++i) {
        if (groups.at(i).size() != 3)
            return false;
    }
    for (const QString& group : groups) {
        for (const QChar c : group) {
            if (!c.isDigit() || c.unicode() >= 128)
                return false;
        }
    }
    return true;
}

} // namespace

std::optional<double> number(const QString& text, NumberKind kind)
{
    QString normal = text.trimmed();
    if (!isDecimal(normal) && !(kind == NumberKind::Count && isGroupedCount(normal)))
        return std::nullopt;
    if (kind == NumberKind::Count) {
        // The grouped form has to be tested first: "1.234" also passes isDecimal() and would come
        // out as 1.234 instead of 1234. What still holds a separator here, such as "4,5", is no
        // count.
        if (isGroupedCount(normal))
            normal = withoutSeparators(normal);
        else if (normal.contains(QLatin1Char(',')) || normal.contains(QLatin1Char('.')))
            return std::nullopt; // a count has no decimals
    }
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normal.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString numberText(double value)
{
    // Fifteen significant digits hide the rounding of binary fractions, so 4.6 is written "4.6".
    return QString::number(value, 'g', 15);
}

QString cellText(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result = text;
    // Pairs go first; replacing single CRs before them would turn each CR LF into two line breaks.
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QString csvField(const QString& text)
{
    bool needsQuotes = false;
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added: a "b" becomes "a ""b""".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace plaincells
