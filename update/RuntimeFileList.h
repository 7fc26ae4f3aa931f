#pragma once
// The runtime file list: one line "crc|size|path" per companion file the program ships, crc
// being the CRC-32 of the file as 8 lower-case hexadecimal digits, size its length in bytes
// and path relative to the program folder with "\" between folders. The build writes it
// from the program folder it produces; the repair compares the files on disk with it.
// This file needs Qt Core and zlib only (the build's list generator compiles it too).

#include <QString>
#include <QStringList>
#include <QVector>

namespace phv::update {

struct RuntimeEntry
{
    QString crc;
    qint64 size = 0;
    QString path; // with "/" between folders
};

// Lines that cannot be used (too few fields, a size that is not a number, a path that
// leaves the program folder or names the user's data) are left out and named in `rejected`.
QVector<RuntimeEntry> parseRuntimeList(const QString& text, QStringList* rejected = nullptr);

// A relative path that stays inside its folder: no absolute path, no "." or ".." part.
// Returns it with "/" between folders, or empty when it is not such a path.
QString safeRelativePath(const QString& path);

// 8 lower-case hexadecimal digits; empty when the file cannot be read.
QString fileCrc32(const QString& path);

// true for the main program (the update check replaces it) and for what belongs to the
// user or to runs, never to the shipped companion files: country
// data ("paises/"), settings, projects, logs, lists, markers, download tools, signatures
// and temporary files. `relativePath` may use "/" or "\\".
bool isUserOrRunFile(const QString& relativePath);

// The list text for the program's own files under `folder`: its programs and libraries
// (ELF files) other than the main program, the engine's resource packs and locale packs.
// User data and run files (isUserOrRunFile()) are never listed.
QString buildRuntimeList(const QString& folder, const QStringList& excludedNames = {});

} // namespace phv::update
