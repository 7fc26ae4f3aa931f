#pragma once
// Publishing an update: an Ed25519 key pair for the maker, the update manifest
// "lastversion.dat" that lists every file of a release folder with its size and SHA-256,
// signed as a whole ("lastversion.dat.sig", the raw 64 bytes), and detached signatures
// (".sig") beside every file of the companion-file folder.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace phvsign {

// Writes a new secret key (128 hexadecimal digits, readable by the owner only from the
// moment the file exists) to `secretKeyPath`, which must not exist yet, and returns the
// public key's 64 digits.
bool generateKey(const QString& secretKeyPath, QString* publicKeyHex, QString* error);

bool loadSecretKey(const QString& secretKeyPath, QByteArray* secretKey, QString* error);
QString publicKeyHexOf(const QByteArray& secretKey);

// The raw 64-byte detached signature of `data`.
QByteArray signData(const QByteArray& data, const QByteArray& secretKey);

// Signs every file under `folder` (except signatures and the manifest) and returns their
// paths relative to the folder, sorted.
bool signFolder(const QString& folder, const QByteArray& secretKey, QStringList* signedFiles, QString* error);

struct ReleaseFile
{
    QString path; // relative to the release folder, "/" between folders
    qint64 size = 0;
    QByteArray sha256; // 32 bytes
};

// The manifest text: line 1 the program file, then every other file with its base address
// (`baseUrl` + its subfolder) and its subfolder; every line ends with the file's size and
// SHA-256. Lines end with CR LF.
QString manifestText(const QString& programName, const QString& stamp, const QString& baseUrl,
                     const QVector<ReleaseFile>& files);

// Writes the release folder's "lastversion.dat" and its signature "lastversion.dat.sig".
bool signRelease(const QString& folder, const QByteArray& secretKey, const QString& programName, const QString& stamp,
                 const QString& baseUrl, QString* error);

} // namespace phvsign
