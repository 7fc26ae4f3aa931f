#include "EmailScanner.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace mailfetch {

namespace {

// Endings that make "name@2x.png" look like an address but mark a file name.
const QSet<QString>& fileExtensions()
{
    static const QSet<QString> set = {"png", "jpg", "jpeg", "gif", "svg", "webp", "bmp", "ico", "tif", "tiff",
                                      "avif", "css", "js", "json", "pdf", "mp4", "webm", "mp3", "zip", "woff",
                                      "woff2", "ttf", "eot", "map", "php", "html", "htm", "xml", "txt"};
    return set;
}

bool isPlaceholderDomain(const QString& domain)
{
    static const QRegularExpression placeholder(
        QStringLiteral("^(example\\.(com|org|net)|domain\\.(com|tld)|yourdomain\\.com|email\\.tld|"
                       "(.*\\.)?sentry(-next)?\\.wixpress\\.com|sentry\\.io|.*\\.sentry\\.io)$"));
    return placeholder.match(domain).hasMatch();
}

QString deobfuscate(QString text)
{
    // "name [at] site [dot] com", "name(at)site(dot)com", "name {at} site" and the Spanish "arroba".
    static const QRegularExpression bracketAt(
        QStringLiteral("\\s*[\\[\\(\\{<]\\s*(?:at|arroba|@)\\s*[\\]\\)\\}>]\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bracketDot(QStringLiteral("\\s*[\\[\\(\\{<]\\s*(?:dot|punto|\\.)\\s*[\\]\\)\\}>]\\s*"),
                                               QRegularExpression::CaseInsensitiveOption);
    // "name at site dot com": only when a "dot" follows, so plain prose is left alone.
    static const QRegularExpression spelledOut(
        QStringLiteral("\\b([A-Za-z0-9._%+-]+)\\s+(?:at|arroba)\\s+([A-Za-z0-9-]+(?:\\s+(?:dot|punto)\\s+[A-Za-z0-9-]+)+)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression spelledDot(QStringLiteral("\\s+(?:dot|punto)\\s+"),
                                               QRegularExpression::CaseInsensitiveOption);
    text.replace(bracketAt, QStringLiteral("@"));
    text.replace(bracketDot, QStringLiteral("."));
    QString out;
    qsizetype last = 0;
    auto it = spelledOut.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        QString domain = m.captured(2);
        domain.replace(spelledDot, QStringLiteral("."));
        out += m.captured(1) + QLatin1Char('@') + domain;
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

void appendUnique(QStringList& list, const QString& address)
{
    if (!address.isEmpty() && !list.contains(address))
        list.append(address);
}

} // namespace

QString validatedAddress(const QString& candidate)
{
    const QString address = candidate.trimmed().toLower();
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at <= 0 || at != address.lastIndexOf(QLatin1Char('@')) || address.size() > 254)
        return QString();
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    static const QRegularExpression localRule(QStringLiteral("^[a-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*$"));
    static const QRegularExpression domainRule(
        QStringLiteral("^([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\\.)+[a-z]{2,24}$"));
    if (local.size() > 64 || !localRule.match(local).hasMatch() || !domainRule.match(domain).hasMatch())
        return QString();
    const QString topLevel = domain.section(QLatin1Char('.'), -1);
    if (fileExtensions().contains(topLevel) || isPlaceholderDomain(domain))
        return QString();
    return address;
}

QStringList scanText(const QString& text)
{
    static const QRegularExpression candidate(
        QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,24}(?![A-Za-z0-9-])"));
    QStringList found;
    auto it = candidate.globalMatch(deobfuscate(text));
    while (it.hasNext()) {
        QString raw = it.next().captured(0);
        // A leading "%20" or similar left from an escaped link is not part of the address.
        while (raw.startsWith(QLatin1Char('.')) || raw.startsWith(QLatin1Char('%')))
            raw.remove(0, raw.startsWith(QLatin1Char('%')) && raw.size() > 3 ? 3 : 1);
        appendUnique(found, validatedAddress(raw));
    }
    return found;
}

QStringList scanMailto(const QString& href)
{
    QString target = href.trimmed();
    if (!target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return {};
    target = target.mid(7);
    target = target.section(QLatin1Char('?'), 0, 0);
    target = QUrl::fromPercentEncoding(target.toUtf8());
    QStringList found;
    for (const QString& part : target.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
        for (const QString& address : scanText(part))
            appendUnique(found, address);
    return found;
}

QString decodeCfEmail(const QString& hex)
{
    if (hex.size() < 4 || hex.size() % 2 != 0)
        return QString();
    bool ok = false;
    const int key = hex.left(2).toInt(&ok, 16);
    if (!ok)
        return QString();
    QByteArray bytes;
    for (qsizetype i = 2; i < hex.size(); i += 2) {
        const int value = hex.mid(i, 2).toInt(&ok, 16);
        if (!ok)
            return QString();
        bytes.append(static_cast<char>(value ^ key));
    }
    return validatedAddress(QString::fromUtf8(bytes));
}

} // namespace mailfetch
