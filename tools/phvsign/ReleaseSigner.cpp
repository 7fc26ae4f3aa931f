/*
 * Makes Ed25519 keys with libsodium and signs release folders with them. generateKey writes a key
 * file that loadSecretKey reads back later, and the loaded key goes into signFolder or
 * signRelease. Both of these list the folder with listFolder, read each file whole and write
 * through writeWhole; signFolder puts a signature beside each file, while signRelease hashes the
 * files, lets manifestText build the list and signs that list alone. Functions that can fail
 * return false and fill *error. signData and publicKeyHexOf check nothing, so they need a key of
 * full length.
 */
#include "ReleaseSigner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace phvsign {

namespace {

// signRelease writes this name and listFolder skips it, so a folder released a second time does
// not list its own old manifest. The whole relative path is compared: a file of the same name in a
// subfolder is still listed.
const QString ManifestName = QStringLiteral("lastversion.dat");

// sodium_init returns 1 when the library is already running, so only a negative value is a failure
// and each entry point may call this again.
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
    // QSaveFile writes to a temporary file and puts it in place at commit. If opening, writing or
    // committing fails, a file already at `path` keeps its old content.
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
    // Gives a clear message in the common case. The O_EXCL below still decides, should the file
    // appear between this check and the open.
    if (QFileInfo::exists(secretKeyPath)) {
        *error = secretKeyPath + QStringLiteral(" exists already; it is not replaced");
        return false;
    }
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
    // Created with owner-only permissions: the key is never readable by others, not even for
    // a moment.
    const int fd = ::open(QFile::encodeName(secretKeyPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = secretKeyPath + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        sodium_memzero(secretKey.data(), static_cast<size_t>(secretKey.size()));
        return false;
    }
    // 64 key bytes become 128 digits, so 129 bytes are written with the newline.
    QByteArray text = secretKey.toHex() + '\n';
    qsizetype written = 0;
    // write may take only part of the text, so the loop goes on from `written`. An interrupted
    // call is repeated; any other error, or no progress, leaves `written` short and so marks the
    // file incomplete.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, static_cast<size_t>(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool complete = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    sodium_memzero(text.data(), static_cast<size_t>(text.size()));
    // The partial file is removed, since it would make the next keygen at this path stop with
    // "exists already".
    if (!complete) {
        *error = secretKeyPath + QStringLiteral(": cannot write the key");
        ::unlink(QFile::encodeName(secretKeyPath).constData());
        sodium_memzero(secretKey.data(), static_cast<size_t>(secretKey.size()));
        return false;
    }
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
    // Trimming drops the newline that generateKey adds, so the length test below sees the digits
    // alone.
    const QByteArray hex = file.readAll().trimmed();
    *secretKey = QByteArray::fromHex(hex);
    if (hex.size() != 2 * crypto_sign_SECRETKEYBYTES || secretKey->size() != crypto_sign_SECRETKEYBYTES) {
        *error = secretKeyPath + QStringLiteral(": not a secret key written by \"phvsign keygen\"");
        return false;
    }
    return true;
}

// libsodium keeps the public key inside the 64-byte secret key, so this copies it out. The key's
// length is not checked here; loadSecretKey has done that for the command line.
QString publicKeyHexOf(const QByteArray& secretKey)
{
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char*>(publicKey.data()),
                                 reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return QString::fromLatin1(publicKey.toHex());
}

QByteArray signData(const QByteArray& data, const QByteArray& secretKey)
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The length pointer may be null because an Ed25519 signature has a fixed size. The same data
    // and key give the same signature again.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(data.constData()),
                         static_cast<unsigned long long>(data.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

namespace {

// Every file under `folder` except signatures and the manifest, relative and sorted. A
// relative folder is taken from the working directory.
bool listFolder(const QString& folder, QDir* root, QStringList* files, QString* error)
{
    const QFileInfo info(folder);
    if (!info.isDir()) {
        *error = folder + QStringLiteral(" is not a folder");
        return false;
    }
    *root = QDir(info.absoluteFilePath());
    files->clear();
    // Dot files are listed too, which takes the Hidden flag. Links to folders are not followed.
    QDirIterator it(root->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = root->relativeFilePath(it.next());
        if (relative.endsWith(QLatin1String(".sig")) || relative == ManifestName)
            continue;
        files->append(relative);
    }
    // The iterator promises no order. Sorting makes the same folder give the same manifest text
    // each time.
    std::sort(files->begin(), files->end());
    return true;
}

bool readWhole(const QString& path, QByteArray* data, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    *data = file.readAll();
    return true;
}

} // namespace

bool signFolder(const QString& folder, const QByteArray& secretKey, QStringList* signedFiles, QString* error)
{
    if (!ready(error))
        return false;
    QDir root;
    QStringList files;
    if (!listFolder(folder, &root, &files, error))
        return false;
    // The list was complete before the first signature is written, so new ".sig" files never join
    // it. The first failure ends the run: signatures already written stay, and *signedFiles is
    // left untouched.
    for (const QString& relative : files) {
        QByteArray data;
        if (!readWhole(root.filePath(relative), &data, error) ||
            !writeWhole(root.filePath(relative) + QStringLiteral(".sig"), signData(data, secretKey), error))
            return false;
    }
    *signedFiles = files;
    return true;
}

QString manifestText(const QString& programName, const QString& stamp, const QString& baseUrl,
                     const QVector<ReleaseFile>& files)
{
    QString base = baseUrl;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const auto checks = [](const ReleaseFile& file) {
        return QLatin1Char('#') + QString::number(file.size) + QLatin1Char('#') +
               QString::fromLatin1(file.sha256.toHex());
    };
    QString text;
    // The program's line comes first wherever its path falls in the sorted list. Without a
    // matching path there would be no VERSION line, which is why signRelease checks for the
    // program beforehand.
    for (const ReleaseFile& file : files) {
        if (file.path == programName)
            text = QStringLiteral("VERSION#") + stamp + QLatin1Char('#') + programName + QLatin1Char('#') + base +
                   QLatin1Char('#') + checks(file) + QStringLiteral("\r\n") + text;
    }
    for (const ReleaseFile& file : files) {
        if (file.path == programName)
            continue;
        // "maps/eu/a.txt" gives the name "a.txt" and the subfolder "maps/eu"; a file at the top
        // has an empty subfolder.
        const QString name = file.path.section(QLatin1Char('/'), -1);
        const QString sub =
            file.path.contains(QLatin1Char('/')) ? file.path.section(QLatin1Char('/'), 0, -2) : QString();
        // For "maps/eu/a.txt" of 1234 bytes the line is FILE##a.txt#, the base,
        // maps/eu/#maps\eu#1234# and the hash. At the top level the subfolder field is empty,
        // which leaves "##" before the size. `sub` is copied because replace changes the string it
        // is called on.
        text += QStringLiteral("FILE##") + name + QLatin1Char('#') + base +
                (sub.isEmpty() ? QString() : sub + QLatin1Char('/')) + QLatin1Char('#') +
                QString(sub).replace(QLatin1Char('/'), QLatin1Char('\\')) + checks(file) + QStringLiteral("\r\n");
    }
    return text;
}

bool signRelease(const QString& folder, const QByteArray& secretKey, const QString& programName, const QString& stamp,
                 const QString& baseUrl, QString* error)
{
    if (!ready(error))
        return false;
    // The empty stamp needs its own test, since all_of is true for an empty range.
    if (stamp.isEmpty() || !std::all_of(stamp.begin(), stamp.end(), [](QChar c) { return c.isDigit(); })) {
        *error = QStringLiteral("the build stamp must be decimal digits (e.g. 2023010112000)");
        return false;
    }
    if (!baseUrl.startsWith(QLatin1String("http://")) && !baseUrl.startsWith(QLatin1String("https://"))) {
        *error = QStringLiteral("the base address must start with http:// or https://");
        return false;
    }
    QDir root;
    QStringList paths;
    if (!listFolder(folder, &root, &paths, error))
        return false;
    // The name is compared with paths relative to the folder, so a program in a subfolder must be
    // given with that subfolder.
    if (!paths.contains(programName)) {
        *error = QStringLiteral("the program file \"") + programName + QStringLiteral("\" is not in ") + folder;
        return false;
    }
    QVector<ReleaseFile> files;
    for (const QString& relative : paths) {
        QByteArray data;
        if (!readWhole(root.filePath(relative), &data, error))
            return false;
        // The update check installs only a program of its own platform.
        if (relative == programName && !data.startsWith("\x7f"
                                                        "ELF")) {
            *error = QStringLiteral("the program file \"") + programName + QStringLiteral("\" is not a program (ELF)");
            return false;
        }
        files.append({relative, data.size(), QCryptographicHash::hash(data, QCryptographicHash::Sha256)});
    }
    // The encoded bytes are kept in one variable, so the signature covers exactly the bytes that
    // are written.
    const QByteArray manifest = manifestText(programName, stamp, baseUrl, files).toUtf8();
    return writeWhole(root.filePath(ManifestName), manifest, error) &&
           writeWhole(root.filePath(ManifestName) + QStringLiteral(".sig"), signData(manifest, secretKey), error);
}

} // namespace phvsign
