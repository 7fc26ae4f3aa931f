#pragma once
// Publishing an update: an Ed25519 key pair for the maker, a detached signature (".sig",
// the raw 64 bytes) beside every file of a release folder, and the update manifest
// "lastversion.dat" that lists the files.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace phvsign {

// Writes a new secret key (128 hexadecimal digits, readable by the owner only) to
// `secretKeyPath`, which must not exist yet, and returns the public key's 64 digits.
bool generateKey(const QString& secretKeyPath, QString* publicKeyHex, QString* error);

bool loadSecretKey(const QString& secretKeyPath, QByteArray* secretKey, QString* error);
QString publicKeyHexOf(const QByteArray& secretKey);

// Signs every file under `folder` (except signatures and the manifest) and returns their
// paths relative to the folder, sorted.
bool signFolder(const QString& folder, const QByteArray& secretKey, QStringList* signedFiles, QString* error);

// The manifest text: line 1 the program file, then every other file with its base address
// (`baseUrl` + its subfolder) and its subfolder. Lines end with CR LF.
QString manifestText(const QString& programName, const QString& stamp, const QString& baseUrl,
                     const QStringList& files);

// Signs the release folder and writes its "lastversion.dat".
bool signRelease(const QString& folder, const QByteArray& secretKey, const QString& programName, const QString& stamp,
                 const QString& baseUrl, QString* error);

} // namespace phvsign
