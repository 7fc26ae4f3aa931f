#pragma once
// Small text routines shared by both programs: accent folding, character-reference decoding,
// line normalisation, locality-name turning, number reading and the cell-shape detection
// behind sorting a list by a column.

#include <QString>
#include <optional>

namespace phv::text {

enum CellType : int { CellText = 0, CellInteger = 1, CellDecimal = 2, CellDate = 3 };

// Replaces accented vowels by plain ones; "ñ", "Ñ" and "'" become marker texts
// ("nzza", "Nzzb", " zzc") so that "año" and "ano" stay different.
QString foldAccents(const QString& text);

// Decodes the named references ("&amp;", "&eacute;", ...) and the first decimal numeric
// reference ("&#8364;", every occurrence of that same reference).
QString decodeCharacterReferences(const QString& text);

// Turns any line ends into CR, drops empty lines and ends the text with one CR.
QString normaliseLines(const QString& text);

// "Coruña, A" -> "A Coruña" when the text has exactly one comma; otherwise unchanged.
QString turnName(const QString& text);

// Reads a number typed by a user: leading blanks/tabs, optional sign, then "$" hex,
// "%" binary or decimal digits up to the first character that does not fit; 0 without digits.
qint64 integerValue(const QString& text);

// Reads the leading decimal number of a text ("12.5 km" -> 12.5); 0 without one.
double decimalValue(const QString& text);

// 0 text, 1 integer, 2 decimal, 3 date ("dd/mm/yyyy", "... hh:ii", "... hh:ii:ss" shapes).
CellType cellType(const QString& text);

// The mask of a day-first or month-first date text ("%dd/%mm/%yyyy %hh:%ii"), built from
// the text's own separators; empty when the text is not a date of a known shape.
QString dateMask(const QString& text);

// Reads a date with a mask made of "%yyyy", "%yy", "%mm", "%dd", "%hh", "%ii", "%ss" and
// literal characters. Returns seconds since 1970-01-01 (UTC), or nothing when the text does
// not match the mask or is not a real date and time.
std::optional<qint64> parseDate(const QString& mask, const QString& text);

} // namespace phv::text
