#pragma once
// Helpers shared by the format implementations of the workbook layer.

#include <QString>

namespace phv::workbook::detail {

// Lone surrogates are no text in any format: both writers store U+FFFD in their place.
QString withoutLoneSurrogates(const QString& text);

// Prepares a text for the XLSX writer: characters XML cannot carry that the writer library
// does not escape itself (NUL, U+FFFE, U+FFFF) become "_xHHHH_", and the "_" of a literal
// "_xHHHH_" becomes "_x005F_". Other control characters are left for the library, which
// writes them as "_xHHHH_".
QString escapeForXlsx(const QString& text);
// Decodes the "_xHHHH_" escapes of a text read from an XLSX part.
QString unescapeXlsx(const QString& text);

// A temporary path beside `target`, for building a file that then replaces `target`.
QString siblingTemporaryPath(const QString& target);
// Replaces `target` by `temporary` in one rename. On failure removes `temporary` and sets
// *error.
bool replaceFile(const QString& temporary, const QString& target, QString* error);

// "A1" style reference -> 0-based column and row; false for a malformed reference.
bool parseCellReference(const char* ref, int* row, int* col);

// The text form of a number cell's value ("12", "0.5", "-3.25E-7" as "-3.25e-07").
QString numberText(double value);

} // namespace phv::workbook::detail
