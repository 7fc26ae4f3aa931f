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

// Domains of sample addresses in forms, templates and error reporters, never a place's own.
// An entry matches the domain itself and its subdomains; "*" stands for a top-level domain
// ("example.*": example.com, example.es, example.co.uk). Extend the list here.
const QStringList& placeholderDomains()
{
    static const QStringList list = {
        "example.*",   "domain.*",    "yourdomain.*", "your-domain.*", "yoursite.*",    "yourcompany.*", "mydomain.*",
        "tudominio.*", "midominio.*", "tuempresa.*",  "tuweb.*",       "dominio.*",     "email.com",     "email.tld",
        "domain.tld",  "sentry.io",   "sentry.*",     "wixpress.com",  "sentry-next.*", "test.com",
    };
    return list;
}

bool isPlaceholderDomain(const QString& domain)
{
    static const QRegularExpression placeholder = [] {
        QStringList alternatives;
        for (const QString& entry : placeholderDomains())
            alternatives.append(QRegularExpression::escape(entry).replace(
                QLatin1String("\\*"), QLatin1String("(?:[a-z]{2,24}|(?:com|co|org|net|gov|gob|edu|ac)\\.[a-z]{2})")));
        return QRegularExpression(QStringLiteral("^(?:.*\\.)?(?:") + alternatives.join(QLatin1Char('|')) +
                                  QStringLiteral(")$"));
    }();
    return placeholder.match(domain).hasMatch();
}

// Only clearly marked spellings are read as addresses: "name [at] site [dot] com",
// "name(at)site(dot)com", "{at}", "<arroba>". Prose such as "look at this dot com" is not.
QString deobfuscate(QString text)
{
    static const QRegularExpression bracketAt(
        QStringLiteral("\\s*[\\[\\(\\{<]\\s*(?:at|arroba|@)\\s*[\\]\\)\\}>]\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bracketDot(
        QStringLiteral("\\s*[\\[\\(\\{<]\\s*(?:dot|punto|\\.)\\s*[\\]\\)\\}>]\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    text.replace(bracketAt, QStringLiteral("@"));
    text.replace(bracketDot, QStringLiteral("."));
    return text;
}

} // namespace

bool AddressList::add(const QString& address)
{
    if (address.isEmpty() || m_seen.contains(address))
        return false;
    m_seen.insert(address);
    m_list.append(address);
    return true;
}

void AddressList::add(const QStringList& addresses)
{
    for (const QString& address : addresses)
        add(address);
}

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

QStringList scanText(const QString& text, const QDeadlineTimer& deadline)
{
    static const QRegularExpression candidate(
        QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,24}(?![A-Za-z0-9-])"));
    AddressList found;
    auto it = candidate.globalMatch(deobfuscate(text));
    int checked = 0;
    while (it.hasNext()) {
        // The time limit is a hard one, even on a page made of addresses.
        if (++checked % 256 == 0 && deadline.hasExpired())
            break;
        QString raw = it.next().captured(0);
        // A leading "%20" or similar left from an escaped link is not part of the address.
        while (raw.startsWith(QLatin1Char('.')) || raw.startsWith(QLatin1Char('%')))
            raw.remove(0, raw.startsWith(QLatin1Char('%')) && raw.size() > 3 ? 3 : 1);
        found.add(validatedAddress(raw));
    }
    return found.list();
}

QStringList scanMailto(const QString& href)
{
    QString target = href.trimmed();
    if (!target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return {};
    target = target.mid(7);
    target = target.section(QLatin1Char('?'), 0, 0);
    target = QUrl::fromPercentEncoding(target.toUtf8());
    AddressList found;
    for (const QString& part : target.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
        found.add(scanText(part));
    return found.list();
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
