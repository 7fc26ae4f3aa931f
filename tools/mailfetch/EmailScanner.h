#pragma once
// Finds e-mail addresses in page text: plain, obfuscated ("name [at] site [dot] com"),
// in mailto links and in the Cloudflare "data-cfemail" protection.

#include <QDeadlineTimer>
#include <QSet>
#include <QString>
#include <QStringList>

namespace mailfetch {

// Addresses in order of first appearance, without duplicates; adding is cheap however many.
class AddressList
{
public:
    // True when the address is new; an empty text is not added.
    bool add(const QString& address);
    void add(const QStringList& addresses);
    const QStringList& list() const { return m_list; }

private:
    QStringList m_list;
    QSet<QString> m_seen;
};

// Addresses found in free text (already free of HTML markup and character references),
// lower-cased and validated, in order of appearance, without duplicates. Scanning stops
// with what it has when the deadline passes.
QStringList scanText(const QString& text, const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever));

// The address(es) of a "mailto:" link (percent escapes decoded, query dropped).
QStringList scanMailto(const QString& href);

// Decodes a Cloudflare-protected address: hex text whose first byte is the XOR key.
// Empty when the text is not a valid encoding.
QString decodeCfEmail(const QString& hex);

// Lower-cases and validates one candidate; empty when it is not a plausible address
// (file names such as "logo@2x.png", placeholder domains such as example.com or
// email.com, malformed domains).
QString validatedAddress(const QString& candidate);

} // namespace mailfetch
