#pragma once
// Finds e-mail addresses in page text: plain, obfuscated ("name [at] site [dot] com"),
// in mailto links and in the Cloudflare "data-cfemail" protection.

#include <QString>
#include <QStringList>

namespace mailfetch {

// Addresses found in free text (already free of HTML markup and character references),
// lower-cased and validated, in order of appearance, without duplicates.
QStringList scanText(const QString& text);

// The address(es) of a "mailto:" link (percent escapes decoded, query dropped).
QStringList scanMailto(const QString& href);

// Decodes a Cloudflare-protected address: hex text whose first byte is the XOR key.
// Empty when the text is not a valid encoding.
QString decodeCfEmail(const QString& hex);

// Lower-cases and validates one candidate; empty when it is not a plausible address
// (file names such as "logo@2x.png", placeholders, malformed domains).
QString validatedAddress(const QString& candidate);

} // namespace mailfetch
