#include "email/UrlRoutines.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <cctype>

namespace phv::url {

namespace {

// Removes the whole run of `ch` at either end; the ends need not match. A text made only of `ch`
// moves start up to end, so the second loop does not run and the result is empty.
QString trimChars(QString text, QChar ch)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == ch)
        ++start;
    while (end > start && text.at(end - 1) == ch)
        --end;
    return text.mid(start, end - start);
}

QString trimBlanks(const QString& text)
{
    return trimChars(text, QLatin1Char(' '));
}

// A character outside Latin-1 becomes 0 in toLatin1 and so falls through to -1, like other
// non-digits.
int hexDigit(QChar ch)
{
    const char c = ch.toLatin1();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A path or query as a browser sends it: characters outside ASCII as UTF-8 escapes, blanks,
// controls and quote-like characters escaped, escapes of letters, digits and "-._~" decoded
// and every other escape kept (upper-case), so "%2F" or "%26" keep their meaning. A "%" that
// starts no escape becomes "%25".
QString browserEncode(const QString& text, bool query)
{
    // Working on bytes gives one escape for each UTF-8 byte: "é" becomes "%C3%A9".
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    auto escape = [&out](unsigned char byte) {
        out += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    };
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8.at(i));
        if (byte == '%') {
            // Both digits must lie inside the text before they are read. A cut-off "%4" at the end
            // thus comes out as "%254", and "%zz" as "%25zz".
            const int high = i + 2 < utf8.size() ? hexDigit(QLatin1Char(utf8.at(i + 1))) : -1;
            const int low = high >= 0 ? hexDigit(QLatin1Char(utf8.at(i + 2))) : -1;
            if (low < 0) {
                out += QLatin1String("%25");
                continue;
            }
            // "%41" gives 4 * 16 + 1 = 65 and is written as "A"; "%2f" gives 47, which is "/", and
            // is written back as "%2F".
            const auto decoded = static_cast<unsigned char>(high * 16 + low);
            if (std::isalnum(decoded) && decoded < 128)
                out += QLatin1Char(char(decoded));
            else if (decoded == '-' || decoded == '.' || decoded == '_' || decoded == '~')
                out += QLatin1Char(char(decoded));
            else
                escape(decoded);
            i += 2;
            continue;
        }
        const bool unsafe = byte <= 32 || byte >= 127 || byte == '"' || byte == '<' || byte == '>' ||
                            (query ? byte == '\'' : (byte == '`' || byte == '{' || byte == '}'));
        if (unsafe)
            escape(byte);
        else
            out += QLatin1Char(char(byte));
    }
    return out;
}

QString schemeOf(const QString& url)
{
    const qsizetype marker = url.indexOf(QLatin1String("://"));
    if (marker <= 0)
        return QString();
    const QString scheme = url.left(marker);
    for (QChar ch : scheme)
        if (!(ch.isLetterOrNumber() || ch == QLatin1Char('+') || ch == QLatin1Char('-') || ch == QLatin1Char('.')))
            return QString();
    return scheme;
}

// Port and query are held without their ":" and "?". An empty query does not tell whether a "?"
// was there, so normalise looks for it in the address itself.
struct Parts
{
    QString host;
    QString port;
    QString path; // without its leading "/"
    QString query;
};

// The address must contain "://"; without it indexOf returns -1 and the first two characters would
// be lost.
Parts split(const QString& url)
{
    Parts parts;
    QString rest = url.mid(url.indexOf(QLatin1String("://")) + 3);
    // Before the query a backslash is a slash, as in a browser.
    const qsizetype queryStart = rest.indexOf(QLatin1Char('?'));
    for (qsizetype i = 0; i < (queryStart < 0 ? rest.size() : queryStart); ++i)
        if (rest.at(i) == QLatin1Char('\\'))
            rest[i] = QLatin1Char('/');
    qsizetype authorityEnd = rest.size();
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?')}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    QString authority = rest.left(authorityEnd);
    // Drops a user name and password. Without "@" the index is -1 + 1 = 0 and the text stays
    // whole.
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
    // Only digits after the last colon make a port: "a.com:8080" splits into "a.com" and "8080".
    if (colon >= 0 && isDecimal(authority.mid(colon + 1))) {
        parts.port = authority.mid(colon + 1);
        authority = authority.left(colon);
    }
    parts.host = authority;
    QString tail = rest.mid(authorityEnd);
    const qsizetype question = tail.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        parts.query = tail.mid(question + 1);
        tail = tail.left(question);
    }
    parts.path = tail.startsWith(QLatin1Char('/')) ? tail.mid(1) : tail;
    return parts;
}

QString dottedIPv4(uint32_t value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((value >> 24) & 0xFF)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

QString cleanHost(QString host)
{
    host = trimChars(host, QLatin1Char('.'));
    // One replace pass can leave a new pair, as "..." becomes "..", hence the loop.
    while (host.contains(QLatin1String("..")))
        host.replace(QLatin1String(".."), QLatin1String("."));
    host = host.toLower();
    if (isDecimal(host)) {
        uint32_t value = 0;
        for (QChar ch : host)
            value = value * 10u + static_cast<uint32_t>(ch.unicode() - '0');
        return dottedIPv4(value);
    }
    if (isHexadecimal(host))
        return dottedIPv4(hexadecimalValue(host));
    return host;
}

// An international host name in its ASCII (IDNA) form; other hosts escaped as before.
QString encodeHost(const QString& host)
{
    for (QChar ch : host) {
        if (ch.unicode() >= 128) {
            const QByteArray ace = QUrl::toAce(host);
            // toAce returns an empty text for a name it cannot convert; the host is then
            // percent-escaped instead.
            if (!ace.isEmpty())
                return QString::fromLatin1(ace);
            break;
        }
    }
    return percentEscape(host, EscapeMode::Host);
}

// Walks from the last segment to the first, so each ".." is counted before the name it cancels.
// For "a/b/../c": "c" is kept, ".." sets pendingUp to 1, "b" is skipped and "a/" is put in front,
// giving "a/c".
QString resolveSegments(QString path)
{
    path.replace(QLatin1String("/./"), QLatin1String("/"));
    const QStringList segments = path.split(QLatin1Char('/'));
    const qsizetype count = segments.size();
    QString built;
    int pendingUp = 0;
    for (qsizetype index = count - 1; index >= 0; --index) {
        const QString& segment = segments.at(index);
        if (index == 0 && segment.isEmpty())
            continue;
        if (segment == QLatin1String("..")) {
            ++pendingUp;
        } else if (pendingUp > 0) {
            --pendingUp;
        } else if (index == count - 1) {
            built.prepend(segment); // kept even when empty, so a trailing "/" survives
        } else if (!segment.isEmpty()) {
            built.prepend(segment + QLatin1Char('/'));
        }
    }
    for (int i = 0; i < pendingUp; ++i)
        built.prepend(i == 0 ? QStringLiteral("../") : QStringLiteral("/../"));
    return built;
}

} // namespace

// The order lets nested quoting come off in one call: `" 'a.com' "` loses its double quotes, the
// blanks, then the single quotes.
QString stripQuotes(const QString& text)
{
    QString result = trimChars(text, QLatin1Char('"'));
    result = trimBlanks(result);
    result = trimChars(result, QLatin1Char('\''));
    return trimBlanks(result);
}

QString normalise(const QString& url)
{
    QString u = url;
    // The fragment goes first, so a "/" or "?" inside it cannot be taken for the start of a path
    // or query.
    if (u.contains(QLatin1Char('#')))
        u = trimBlanks(u.left(u.indexOf(QLatin1Char('#'))));
    u = trimBlanks(u);

    const QString scheme = schemeOf(u);
    const Parts parts = split(scheme.isEmpty() ? QStringLiteral("http://") + u : u);
    // Escapes are kept in the path and query: decoding them would change what is asked for.
    const QString host = QUrl::fromPercentEncoding(parts.host.toUtf8());

    QString result = (scheme.isEmpty() ? QStringLiteral("http") : scheme) + QLatin1String("://");
    result += encodeHost(cleanHost(host));
    if (!parts.port.isEmpty())
        result += QLatin1Char(':') + parts.port;
    // Encoding comes before resolving because it decodes "%2e": an escaped ".." then counts as a
    // parent step. "%2F" stays escaped and does not split a segment.
    result += QLatin1Char('/') + resolveSegments(browserEncode(trimBlanks(parts.path), false));
    // Tests for the "?" itself, so an address with an empty query keeps its question mark.
    if (u.contains(QLatin1Char('?')))
        result += QLatin1Char('?') + browserEncode(trimBlanks(parts.query), true);
    return result;
}

QString percentEscape(const QString& text, EscapeMode mode)
{
    QString t = mode == EscapeMode::Path ? trimBlanks(text) : text;
    qsizetype i = 0;
    while (i < t.size()) {
        const char16_t code = t.at(i).unicode();
        const bool escapable = code <= 32 || code >= 127 || code == '#' || code == '%' || code == '\\';
        if (!escapable) {
            ++i;
        } else if (code == '\\' && mode == EscapeMode::Host && i + 1 < t.size() && t.at(i + 1) == QLatin1Char('x')) {
            // In a host, "\x41" becomes "%41"; advancing by three steps over the two digits
            // already there.
            t.replace(i, 2, QStringLiteral("%"));
            i += 3;
        } else if (code == '\\' && mode == EscapeMode::Path) {
            t.remove(i, 2);
            i += 2;
        } else {
            QString hex = QString::number(code, 16).toUpper();
            if (hex.size() < 2)
                hex.prepend(QLatin1Char('0'));
            t.replace(i, 1, QLatin1Char('%') + hex.left(2));
            // Steps over the escape just written; otherwise its "%" would be escaped again.
            i += 3;
        }
    }
    return t;
}

// An empty text is not a number, so an empty host is not turned into 0.0.0.0. Only ASCII digits
// pass, which the subtraction of '0' in cleanHost relies on.
bool isDecimal(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

bool isHexadecimal(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar ch : text)
        if (hexDigit(ch) < 0)
            return false;
    return true;
}

uint32_t hexadecimalValue(const QString& text)
{
    uint32_t value = 0;
    for (QChar ch : text.toLower()) {
        const int digit = hexDigit(ch);
        if (digit < 0)
            return 0;
        value = value * 16u + static_cast<uint32_t>(digit);
    }
    return value;
}

} // namespace phv::url
