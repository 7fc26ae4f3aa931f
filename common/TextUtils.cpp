/*
 * Reads and rewrites short texts, keeping no state beyond constant tables and values. One group
 * rewrites: accents, character references, line ends and names. The other serves column sorting:
 * cellType recognises a shape, dateMask turns a date shape into a mask, and parseDate walks mask
 * and text together to get seconds. The number readers share digitRun, which accepts ASCII digits
 * only, and return 0 when there is nothing to read. Positions passed to at and isSeparatorAt count
 * from 1, unlike Qt's own indexes.
 */
#include "common/TextUtils.h"

#include <QDate>
#include <QTime>
#include <QVector>
#include <iterator>
#include <utility>

namespace phv::text {
namespace {

// QChar::isDigit would also accept digits of other scripts, which the arithmetic in integerValue
// cannot convert.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Character at a 1-based position, or a NUL character beyond the end.
QChar at(const QString& text, int position)
{
    return position >= 1 && position <= text.size() ? text.at(position - 1) : QChar();
}

bool isSeparatorAt(const QString& text, int position)
{
    return position >= 1 && position <= text.size() && !isAsciiDigit(text.at(position - 1));
}

// No replacement contains a text that is searched for, so the order of the pairs does not change
// the result.
const std::pair<const char*, const char*> kAccentFolding[] = {
    {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"},    {"ú", "u"},    {"Á", "A"},    {"É", "E"}, {"Í", "I"}, {"Ó", "O"},
    {"Ú", "U"}, {"à", "a"}, {"è", "e"}, {"ì", "i"},    {"ò", "o"},    {"ù", "u"},    {"À", "A"}, {"È", "E"}, {"Ì", "I"},
    {"Ò", "O"}, {"Ù", "U"}, {"ä", "a"}, {"Ä", "A"},    {"ë", "e"},    {"Ë", "E"},    {"ï", "i"}, {"Ï", "I"}, {"ö", "o"},
    {"Ö", "O"}, {"ü", "u"}, {"Ü", "U"}, {"ñ", "nzza"}, {"Ñ", "Nzzb"}, {"'", " zzc"},
};

// HTML 4 Latin-1 entity names for the codes 160 to 255, in code order.
const char* const kLatin1EntityNames[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};
// namedReferences derives each character from the name's index plus 160 and loops to 96, so the
// table must have exactly that length.
static_assert(std::size(kLatin1EntityNames) == 96, "one name for every code from 160 to 255");

struct NamedReference
{
    QString reference;
    QString replacement;
};

const QVector<NamedReference>& namedReferences()
{
    static const QVector<NamedReference> table = [] {
        QVector<NamedReference> t;
        t.reserve(6 + 96);
        t.append({QStringLiteral("&quot;"), QString(QChar(34))});
        t.append({QStringLiteral("&amp;"), QString(QChar(38))});
        t.append({QStringLiteral("&#39;"), QString(QChar(39))});
        t.append({QStringLiteral("&apos;"), QString(QChar(39))});
        t.append({QStringLiteral("&lt;"), QString(QChar(60))});
        t.append({QStringLiteral("&gt;"), QString(QChar(62))});
        for (int i = 0; i < 96; ++i)
            t.append(
                {QLatin1Char('&') + QLatin1String(kLatin1EntityNames[i]) + QLatin1Char(';'), QString(QChar(160 + i))});
        return t;
    }();
    return table;
}

// Length of the run of digits valid in `base` starting at `from`.
int digitRun(const QString& text, int from, int base)
{
    int end = from;
    while (end < text.size()) {
        const char16_t c = text.at(end).unicode();
        const bool fits = base == 16  ? (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')
                          : base == 2 ? (c == u'0' || c == u'1')
                                      : (c >= u'0' && c <= u'9');
        if (!fits)
            break;
        ++end;
    }
    return end - from;
}

} // namespace

QString foldAccents(const QString& text)
{
    QString result = text;
    for (const auto& [find, replace] : kAccentFolding)
        result.replace(QString::fromUtf8(find), QString::fromUtf8(replace));
    return result;
}

QString decodeCharacterReferences(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString result = text;
    for (const NamedReference& named : namedReferences())
        result.replace(named.reference, named.replacement);

    // The table has already replaced any "&#39;", so this finds the first other numeric reference.
    // If that one is malformed, the function returns without trying later ones.
    const int start = result.indexOf(QLatin1String("&#"));
    if (start < 0)
        return result;
    const int end = result.indexOf(QLatin1Char(';'), start + 2);
    if (end < 0)
        return result;
    const QString digits = result.mid(start + 2, end - start - 2);
    // Only ASCII digits may stand between "&#" and ";", so a hexadecimal "&#x41;" stays as
    // written.
    if (digits.isEmpty() || digitRun(digits, 0, 10) != digits.size())
        return result;
    bool ok = false;
    const uint code = digits.toUInt(&ok);
    // A reference to no real character (too large, a surrogate half or NUL) stays as written.
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return result;
    const char32_t character = code;
    // Replaces by text, not by position, so that repeats go too: "&#8364;5 &#8364;6" becomes "€5
    // €6". fromUcs4 writes a surrogate pair for codes above 0xFFFF.
    result.replace(result.mid(start, end - start + 1), QString::fromUcs4(&character, 1));
    return result;
}

QString normaliseLines(const QString& text)
{
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    result.replace(QLatin1String("\n\r"), QLatin1String("\r"));
    result.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // One pass only halves a run of CRs, four becoming two, so it repeats until no pair is left.
    while (result.contains(QLatin1String("\r\r")))
        result.replace(QLatin1String("\r\r"), QLatin1String("\r"));
    if (!result.endsWith(QLatin1Char('\r')))
        result.append(QLatin1Char('\r'));
    return result;
}

QString turnName(const QString& text)
{
    if (text.count(QLatin1Char(',')) != 1)
        return text;
    const int comma = text.indexOf(QLatin1Char(','));
    return text.mid(comma + 1).trimmed() + QLatin1Char(' ') + text.left(comma);
}

qint64 integerValue(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    // The prefix is looked for after the sign, so "-$1F" reads as -31.
    if (i < text.size() && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i < text.size() && text.at(i) == QLatin1Char('%')) {
        base = 2;
        ++i;
    }
    const int count = digitRun(text, i, base);
    // Unsigned arithmetic: an over-long number wraps instead of overflowing.
    quint64 value = 0;
    for (int k = i; k < i + count; ++k) {
        const char16_t c = text.at(k).unicode();
        // Setting bit 0x20 makes a letter lower case, so "F" and "f" both give 15; digitRun has
        // already kept out everything that is not a digit of the base.
        const int digit = c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
        value = value * quint64(base) + quint64(digit);
    }
    // Subtracting in unsigned arithmetic wraps: "-5" becomes 2^64 - 5, which the cast turns into
    // -5, and the smallest qint64 can be read too.
    return static_cast<qint64>(negative ? quint64(0) - value : value);
}

double decimalValue(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    const int start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    int digits = digitRun(text, i, 10);
    i += digits;
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        // Digits on both sides of the point are added up, so ".5" and "5." are numbers while a
        // lone "." gives 0.
        const int fraction = digitRun(text, i + 1, 10);
        digits += fraction;
        i += 1 + fraction;
    }
    if (digits == 0)
        return 0.0;
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        int k = i + 1;
        if (k < text.size() && (text.at(k) == QLatin1Char('-') || text.at(k) == QLatin1Char('+')))
            ++k;
        const int exponent = digitRun(text, k, 10);
        if (exponent > 0)
            i = k + exponent;
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    // A value beyond the range of double, such as "1e999", fails the conversion and gives 0.
    return ok ? value : 0.0;
}

// The count of non-digits leaves few possible shapes, which length and separator positions then
// settle. "31/12/2024" has two non-digits, length 10 and separators at 3 and 6, so it is a date.
// Only the shape counts: "99/99/9999" is a date here too, and it is parseDate that refuses it.
CellType cellType(const QString& text)
{
    int nonDigits = 0;
    for (QChar c : text)
        if (!isAsciiDigit(c))
            ++nonDigits;
    const int length = int(text.size());
    switch (nonDigits) {
    // An empty text lands here too and is later read as 0.
    case 0:
        return CellInteger;
    case 1:
        if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('.')))
            return CellDecimal;
        if (text.startsWith(QLatin1Char('$')) || text.startsWith(QLatin1Char('%')))
            return CellInteger;
        return CellText;
    case 2:
        return length == 10 && isSeparatorAt(text, 3) && isSeparatorAt(text, 6) ? CellDate : CellText;
    case 4:
        return length == 16 && isSeparatorAt(text, 3) && isSeparatorAt(text, 6) && isSeparatorAt(text, 11) &&
                       isSeparatorAt(text, 14)
                   ? CellDate
                   : CellText;
    case 5:
        return length == 19 && isSeparatorAt(text, 3) && isSeparatorAt(text, 6) && isSeparatorAt(text, 11) &&
                       isSeparatorAt(text, 14) && isSeparatorAt(text, 17)
                   ? CellDate
                   : CellText;
    default:
        return CellText;
    }
}

QString dateMask(const QString& text)
{
    if (cellType(text) != CellDate)
        return QString();
    if (isSeparatorAt(text, 5) && isSeparatorAt(text, 8))
        return QString();
    if (!isSeparatorAt(text, 3) || !isSeparatorAt(text, 6))
        return QString();
    // A second field above 12 cannot be a month: "03/25/2024" gives "%mm/%dd/%yyyy", while
    // "03/04/2024" could be either and is taken as day-first.
    const bool monthFirst = text.mid(3, 2).toInt() > 12;
    QString mask = monthFirst ? QStringLiteral("%mm") : QStringLiteral("%dd");
    mask += at(text, 3);
    mask += monthFirst ? QStringLiteral("%dd") : QStringLiteral("%mm");
    mask += at(text, 6);
    mask += QStringLiteral("%yyyy");
    if (text.size() >= 16) {
        mask += at(text, 11);
        mask += QStringLiteral("%hh");
        mask += at(text, 14);
        mask += QStringLiteral("%ii");
    }
    if (text.size() == 19) {
        mask += at(text, 17);
        mask += QStringLiteral("%ss");
    }
    return mask;
}

std::optional<qint64> parseDate(const QString& mask, const QString& text)
{
    // Fields absent from the mask keep these values, so a date without a time counts as midnight.
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // m walks the mask and t the text; each step consumes one placeholder or one literal
    // character, and the first mismatch ends the reading. Text left over after the mask's end is
    // ignored, so "31/12/2024 10:30" read with "%dd/%mm/%yyyy" gives midnight of that day.
    int m = 0, t = 0;
    // Needs at least `width` digits but takes exactly that many, so fields may follow each other
    // without a separator. On failure neither target nor t changes.
    auto readNumber = [&](int width, int& target) {
        if (digitRun(text, t, 10) < width)
            return false;
        target = text.mid(t, width).toInt();
        t += width;
        return true;
    };
    while (m < mask.size()) {
        const QStringView rest = QStringView(mask).mid(m);
        bool ok = true;
        // Must be tested before "%yy", which is a prefix of it.
        if (rest.startsWith(QLatin1String("%yyyy"))) {
            ok = readNumber(4, year);
            m += 5;
        } else if (rest.startsWith(QLatin1String("%yy"))) {
            int shortYear = 0;
            ok = readNumber(2, shortYear);
            // Two-digit years cover 1970 to 2069: "69" is 2069 and "70" is 1970.
            year = shortYear < 70 ? 2000 + shortYear : 1900 + shortYear;
            m += 3;
        } else if (rest.startsWith(QLatin1String("%mm"))) {
            ok = readNumber(2, month);
            m += 3;
        } else if (rest.startsWith(QLatin1String("%dd"))) {
            ok = readNumber(2, day);
            m += 3;
        } else if (rest.startsWith(QLatin1String("%hh"))) {
            ok = readNumber(2, hour);
            m += 3;
        } else if (rest.startsWith(QLatin1String("%ii"))) {
            ok = readNumber(2, minute);
            m += 3;
        } else if (rest.startsWith(QLatin1String("%ss"))) {
            ok = readNumber(2, second);
            m += 3;
        } else {
            ok = t < text.size() && text.at(t) == mask.at(m);
            ++m;
            ++t;
        }
        if (!ok)
            return std::nullopt;
    }
    // QDate and QTime do the range checks, so 31/02/2024 or hour 24 is refused.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    static const qint64 epochDay = QDate(1970, 1, 1).toJulianDay();
    // Whole days times 86400 plus the seconds of the day, with no time zone involved: 1970-01-02
    // 00:01:00 gives 86400 + 60 = 86460.
    return (date.toJulianDay() - epochDay) * 86400 + time.msecsSinceStartOfDay() / 1000;
}

} // namespace phv::text
