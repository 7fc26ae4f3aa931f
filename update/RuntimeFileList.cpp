/*
 * Writes and reads the list of companion files, one "crc|size|path" line each. buildRuntimeList
 * walks a folder, keeps ELF files and engine resources, and computes each file's CRC;
 * parseRuntimeList turns such text back into entries and sets aside lines it can't use. Both ask
 * isUserOrRunFile, so a path that is left out when writing is also refused when reading. Paths are
 * written with "\" and held in memory with "/", the change back being made by safeRelativePath.
 */
#include "update/RuntimeFileList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <zlib.h>

#include <algorithm>

namespace phv::update {

namespace {

// Leading bytes of an ELF file: a program or a shared library.
bool isElfFile(const QString& path)
{
    QFile file(path);
    // The literal is split because "E" is a hexadecimal digit and would otherwise be read as part
    // of the \x7f escape. A file shorter than 4 bytes gives a shorter array and doesn't match.
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f"
                                                                        "ELF",
                                                                        4);
}

// What the browser engine reads beside the program: resource packs, snapshots, ICU data and
// the locale packs.
bool isEngineResource(const QString& relativePath)
{
    const QString name = relativePath.section(QLatin1Char('/'), -1);
    return name.endsWith(QLatin1String(".pak")) || name.endsWith(QLatin1String(".bin")) ||
           name == QLatin1String("icudtl.dat");
}

} // namespace

bool isUserOrRunFile(const QString& relativePath)
{
    // Country data may be the user's own; logs, projects and settings are written by runs.
    static const QStringList folders = {QStringLiteral("LOGS"), QStringLiteral("TempPRJ"), QStringLiteral("Projects"),
                                        QStringLiteral("paises")};
    static const QStringList files = {QStringLiteral("placeharvest"),
                                      QStringLiteral("runtimefiles.lst"),
                                      QStringLiteral("placeharvest.cfg"),
                                      QStringLiteral("currentprj.txt"),
                                      QStringLiteral("$autoInicio"),
                                      QStringLiteral("lastVersion.txt"),
                                      QStringLiteral("endpoints.json"),
                                      QStringLiteral("usarWget.txt"),
                                      QStringLiteral("cefforce.txt"),
                                      QStringLiteral("deleteme.now"),
                                      QStringLiteral("_test.txt"),
                                      QStringLiteral("_test.txt_"),
                                      QStringLiteral("phvnoticia.txt"),
                                      QStringLiteral("webstoignore.txt"),
                                      QStringLiteral("mailstoignore.txt"),
                                      QStringLiteral("placeharvest.lock"),
                                      QStringLiteral("phvdeveloper.flag"),
                                      QStringLiteral("wget.dat"),
                                      QStringLiteral("xh.dat"),
                                      QStringLiteral("aria2.dat")};
    const QString path = QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only the first folder counts, in any letter case: "PAISES/x.txt" matches, "lib/paises/x.txt"
    // doesn't.
    if (path.contains(QLatin1Char('/')) && folders.contains(path.section(QLatin1Char('/'), 0, 0), Qt::CaseInsensitive))
        return true;
    const QString name = path.section(QLatin1Char('/'), -1);
    // These tests look at the last part of the path, so they hold at any depth: "locales/a.tmp" is
    // left out as well.
    if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1String(".sig")) ||
        name.endsWith(QLatin1String(".tmp")) || name.endsWith(QLatin1String(".lock")) ||
        name.endsWith(QLatin1String(".phvnew")) || name.endsWith(QLatin1String(".lang")))
        return true;
    // Here the whole path is compared, with exact letter case: "wget.dat" matches, "bin/wget.dat"
    // doesn't.
    return files.contains(path);
}

QString safeRelativePath(const QString& path)
{
    QString text = path.trimmed();
    // Must come before the checks below, or "..\x" would pass as a single harmless-looking part.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The colon test turns away drive paths such as "C:/x", which don't start with a slash.
    if (text.isEmpty() || text.startsWith(QLatin1Char('/')) || text.contains(QLatin1Char(':')))
        return QString();
    const QStringList parts = text.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        // The empty part covers "a//b" and a trailing slash as well as the dots.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
    }
    return parts.join(QLatin1Char('/'));
}

QVector<RuntimeEntry> parseRuntimeList(const QString& text, QStringList* rejected)
{
    QString normalised = text;
    // CR LF, LF and lone CR all end a line, so text that went through normaliseLineBreaks, which
    // holds only CRs, splits correctly.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QVector<RuntimeEntry> entries;
    const QStringList lines = normalised.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('|'));
        bool sizeOk = false;
        RuntimeEntry entry;
        // "0A1B2C3D|2048|lib\x.so" gives crc "0a1b2c3d", size 2048 and path "lib/x.so". With fewer
        // than three fields sizeOk stays false and the line is rejected below; fields after the
        // third are ignored.
        if (fields.size() >= 3) {
            entry.crc = fields.at(0).trimmed().toLower();
            entry.size = fields.at(1).trimmed().toLongLong(&sizeOk);
            entry.path = safeRelativePath(fields.at(2));
        }
        if (!sizeOk || entry.path.isEmpty() || isUserOrRunFile(entry.path)) {
            if (rejected)
                rejected->append(line.trimmed());
            continue;
        }
        entries.append(entry);
    }
    return entries;
}

QString fileCrc32(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // This call returns zlib's starting value; each 1 MiB block then continues from the previous
    // result, so a large file is never held in memory whole.
    uLong crc = crc32(0L, Z_NULL, 0);
    while (!file.atEnd()) {
        const QByteArray block = file.read(1 << 20);
        // A read error can leave atEnd() false, and without this the loop would not end.
        if (block.isEmpty())
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), static_cast<uInt>(block.size()));
    }
    // Padded with zeros to 8 digits, since lists are compared as text: 0x1a2b becomes "00001a2b",
    // and an empty file gives "00000000".
    return QStringLiteral("%1").arg(static_cast<quint32>(crc), 8, 16, QLatin1Char('0'));
}

QString buildRuntimeList(const QString& folder, const QStringList& excludedNames)
{
    const QDir root(QFileInfo(folder).absoluteFilePath());
    QStringList paths;
    QDirIterator it(root.path(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString full = it.next();
        const QString relative = root.relativeFilePath(full);
        // Names in excludedNames are compared with the path relative to the folder, with "/"
        // separators. Doing this first also avoids opening files that are left out anyway.
        if (isUserOrRunFile(relative) || excludedNames.contains(relative))
            continue;
        if (isElfFile(full) || isEngineResource(relative))
            paths.append(relative);
    }
    // The directory walk has no fixed order; sorting makes the same files give the same text.
    std::sort(paths.begin(), paths.end());
    QString text;
    for (const QString& relative : paths) {
        const QString full = root.filePath(relative);
        text += fileCrc32(full) + QLatin1Char('|') + QString::number(QFileInfo(full).size()) + QLatin1Char('|') +
                QString(relative).replace(QLatin1Char('/'), QLatin1Char('\\')) + QLatin1Char('\n');
    }
    return text;
}

} // namespace phv::update
