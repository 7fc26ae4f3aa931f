#include "ReleaseSigner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

#include <algorithm>

namespace phvsign {

namespace {

const QString ManifestName = QStringLiteral("lastversion.dat");

bool ready(QString* error)
{
    if (sodium_init() < 0) {
        *error = QStringLiteral("libsodium cannot start");
        return false;
    }
    return true;
}

bool writeWhole(const QString& path, const QByteArray& content, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool generateKey(const QString& secretKeyPath, QString* publicKeyHex, QString* error)
{
    if (!ready(error))
        return false;
    if (QFileInfo::exists(secretKeyPath)) {
        *error = secretKeyPath + QStringLiteral(" exists already; it is not replaced");
        return false;
    }
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
    QFile file(secretKeyPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = secretKeyPath + QStringLiteral(": ") + file.errorString();
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(secretKey.toHex() + '\n');
    file.close();
    sodium_memzero(secretKey.data(), static_cast<size_t>(secretKey.size()));
    *publicKeyHex = QString::fromLatin1(publicKey.toHex());
    return true;
}

bool loadSecretKey(const QString& secretKeyPath, QByteArray* secretKey, QString* error)
{
    QFile file(secretKeyPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = secretKeyPath + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const QByteArray hex = file.readAll().trimmed();
    *secretKey = QByteArray::fromHex(hex);
    if (hex.size() != 2 * crypto_sign_SECRETKEYBYTES || secretKey->size() != crypto_sign_SECRETKEYBYTES) {
        *error = secretKeyPath + QStringLiteral(": not a secret key written by \"phvsign keygen\"");
        return false;
    }
    return true;
}

QString publicKeyHexOf(const QByteArray& secretKey)
{
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey.data()),
                                 reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return QString::fromLatin1(publicKey.toHex());
}

bool signFolder(const QString& folder, const QByteArray& secretKey, QStringList* signedFiles, QString* error)
{
    if (!ready(error))
        return false;
    if (!QFileInfo(folder).isDir()) {
        *error = folder + QStringLiteral(" is not a folder");
        return false;
    }
    const QDir root(folder);
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = root.relativeFilePath(it.next());
        if (relative.endsWith(QLatin1String(".sig")) || relative == ManifestName)
            continue;
        files.append(relative);
    }
    std::sort(files.begin(), files.end());
    for (const QString& relative : files) {
        QFile file(root.filePath(relative));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.fileName() + QStringLiteral(": ") + file.errorString();
            return false;
        }
        const QByteArray data = file.readAll();
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()),
                             static_cast<unsigned long long>(data.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        if (!writeWhole(root.filePath(relative) + QStringLiteral(".sig"), signature, error))
            return false;
    }
    *signedFiles = files;
    return true;
}

QString manifestText(const QString& programName, const QString& stamp, const QString& baseUrl, const QStringList& files)
{
    QString base = baseUrl;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString text = QStringLiteral("VERSION#") + stamp + QLatin1Char('#') + programName + QLatin1Char('#') + base +
                   QStringLiteral("#\r\n");
    for (const QString& relative : files) {
        if (relative == programName)
            continue;
        const QString name = relative.section(QLatin1Char('/'), -1);
        const QString sub = relative.contains(QLatin1Char('/')) ? relative.section(QLatin1Char('/'), 0, -2) : QString();
        text += QStringLiteral("FILE##") + name + QLatin1Char('#') + base +
                (sub.isEmpty() ? QString() : sub + QLatin1Char('/')) + QLatin1Char('#') +
                QString(sub).replace(QLatin1Char('/'), QLatin1Char('\\')) + QStringLiteral("\r\n");
    }
    return text;
}

bool signRelease(const QString& folder, const QByteArray& secretKey, const QString& programName, const QString& stamp,
                 const QString& baseUrl, QString* error)
{
    if (stamp.isEmpty() || !std::all_of(stamp.begin(), stamp.end(), [](QChar c) { return c.isDigit(); })) {
        *error = QStringLiteral("the build stamp must be decimal digits (e.g. 2023010112000)");
        return false;
    }
    if (!baseUrl.startsWith(QLatin1String("http://")) && !baseUrl.startsWith(QLatin1String("https://"))) {
        *error = QStringLiteral("the base address must start with http:// or https://");
        return false;
    }
    if (!QFileInfo(QDir(folder).filePath(programName)).isFile()) {
        *error = QStringLiteral("the program file \"") + programName + QStringLiteral("\" is not in ") + folder;
        return false;
    }
    QStringList files;
    if (!signFolder(folder, secretKey, &files, error))
        return false;
    return writeWhole(QDir(folder).filePath(ManifestName), manifestText(programName, stamp, baseUrl, files).toUtf8(),
                      error);
}

} // namespace phvsign
