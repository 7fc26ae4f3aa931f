#pragma once
// The address routines applied to a place's website before it is crawled for e-mails.

#include <QString>

#include <cstdint>

namespace phv::url {

// Removes surrounding double quotes, blanks, single quotes and blanks again.
QString stripQuotes(const QString& text);

// Canonical form of a web address, as a browser would send it: fragment dropped, scheme
// added when missing, host cleaned (dots, case, numeric hosts as dotted IPv4, international
// names in IDNA form), "." and ".." path segments resolved, path and query UTF-8
// percent-encoded with their meaningful escapes ("%2F", "%26") kept.
QString normalise(const QString& url);

enum class EscapeMode { Host, Path };
// Escapes blanks, control and non-ASCII characters, "#", "%" and backslashes.
QString percentEscape(const QString& text, EscapeMode mode);

bool isDecimal(const QString& text);
bool isHexadecimal(const QString& text);
// 0 when any character is not a hexadecimal digit; overflow keeps the low 32 bits.
uint32_t hexadecimalValue(const QString& text);

} // namespace phv::url
