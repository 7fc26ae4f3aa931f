#pragma once
// Cells for the plain mode (PLANO=1): what a spreadsheet shows as it is. Texts stay as they
// were harvested (no XML escapes, no "$0027"), figures become numbers, and the CSV follows
// RFC 4180 with commas.

#include <QString>
#include <optional>

namespace plaincells {

enum class NumberKind {
    Decimal, // rating, coordinates: "4,6" and "4.6" are both 4.6
    Count    // review count, row number: "1.234", "1,234" and "1 234" are 1234
};

// The number a cell holds, or nothing when the text is not one (it then stays text).
std::optional<double> number(const QString& text, NumberKind kind);

// A number as the CSV writes it: C locale, no exponent for ordinary figures ("4.6", "120").
QString numberText(double value);

// A line break inside a cell is CR in the parts; spreadsheets expect LF.
QString cellText(const QString& text);

// One CSV field: enclosed in double quotes (inner ones doubled) only when it holds a comma,
// a double quote, CR or LF.
QString csvField(const QString& text);

// The byte-order mark a spreadsheet needs to read a CSV as UTF-8.
inline const char* utf8Mark()
{
    return "\xEF\xBB\xBF";
}

} // namespace plaincells
