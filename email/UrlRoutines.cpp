#include "email/UrlRoutines.h"

#include <QByteArray>
#include <QStringList>

namespace phv::url {

namespace {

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

// One pass of percent-decoding; a malformed escape ends the text there.
QString percentDecodeOnce(const QString& text)
{
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%') {
            if (i + 2 >= utf8.size())
                break;
            const int high = hexDigit(QLatin1Char(utf8.at(i + 1)));
            const int low = hexDigit(QLatin1Char(utf8.at(i + 2)));
            if (high < 0 || low < 0)
                break;
            bytes.append(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    return QString::fromUtf8(bytes);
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

struct Parts
{
    QString host;
    QString port;
    QString path; // without its leading "/"
    QString query;
};

Parts split(const QString& url)
{
    Parts parts;
    const QString rest = url.mid(url.indexOf(QLatin1String("://")) + 3);
    qsizetype authorityEnd = rest.size();
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?')}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    QString authority = rest.left(authorityEnd);
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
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
    if (u.contains(QLatin1Char('#')))
        u = trimBlanks(u.left(u.indexOf(QLatin1Char('#'))));
    u = trimBlanks(u);

    QString d = percentDecodeOnce(u);
    if (schemeOf(d).isEmpty())
        d.prepend(QLatin1String("http://"));
    const Parts parts = split(d);

    const QString scheme = schemeOf(u);
    QString result = (scheme.isEmpty() ? QStringLiteral("http") : scheme) + QLatin1String("://");
    result += percentEscape(cleanHost(parts.host), EscapeMode::Host);
    if (!parts.port.isEmpty())
        result += QLatin1Char(':') + parts.port;
    result += QLatin1Char('/') + percentEscape(resolveSegments(parts.path), EscapeMode::Path);
    if (u.contains(QLatin1Char('?')))
        result += QLatin1Char('?') + percentEscape(parts.query, EscapeMode::Path);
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
            i += 3;
        }
    }
    return t;
}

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
