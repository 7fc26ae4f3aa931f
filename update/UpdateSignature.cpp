/*
 * Decides whether bytes carry a valid Ed25519 signature for a given key, using libsodium. The key
 * text goes through parsePublicKey, and its result feeds either check; the file form only reads
 * both files and hands their bytes to the byte form. A wrong length, an unreadable file and a
 * wrong signature all give the same false.
 */
#include "update/UpdateSignature.h"

#include <QFile>

#include <sodium.h>

namespace phv::update {

namespace {
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

QByteArray parsePublicKey(const QString& hexDigits)
{
    const QString text = hexDigits.trimmed();
    if (text.size() != 2 * crypto_sign_PUBLICKEYBYTES)
        return QByteArray();
    // A letter such as 'g' is refused here because QByteArray::fromHex would skip it silently.
    for (const QChar c : text) {
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return QByteArray();
    }
    return QByteArray::fromHex(text.toLatin1());
}

bool verifySignature(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey)
{
    // libsodium reads fixed lengths from these pointers, so the sizes are checked first; the empty
    // key of a failed parsePublicKey ends here too.
    if (!sodiumReady() || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(data.constData()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

bool verifyFileSignature(const QString& filePath, const QString& signaturePath, const QByteArray& publicKey)
{
    QFile file(filePath);
    QFile signature(signaturePath);
    if (!file.open(QIODevice::ReadOnly) || !signature.open(QIODevice::ReadOnly))
        return false;
    if (signature.size() != crypto_sign_BYTES)
        return false;
    return verifySignature(file.readAll(), signature.readAll(), publicKey);
}

} // namespace phv::update
