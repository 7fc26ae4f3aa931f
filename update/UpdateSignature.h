#pragma once
// Detached Ed25519 signatures (libsodium) of the files the update steps download: the raw
// 64-byte signature of a file's bytes, published beside the file with ".sig" appended.

#include <QByteArray>
#include <QString>

namespace phv::update {

// The 32-byte public key from its 64 hexadecimal digits; empty when the text is not one.
QByteArray parsePublicKey(const QString& hexDigits);

bool verifySignature(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);
bool verifyFileSignature(const QString& filePath, const QString& signaturePath, const QByteArray& publicKey);

} // namespace phv::update
