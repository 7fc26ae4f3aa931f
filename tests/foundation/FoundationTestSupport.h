/*
 * File access shared by tests, with failures reported through return values, plus printers that
 * let GoogleTest show Qt strings and lists as text.
 */
#pragma once
// Small helpers shared by the foundation tests.

#include "support/EnvGuard.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable GoogleTest output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace foundation_test {

using EnvGuard = phv_test::EnvGuard;

// A file that can't be opened gives the same empty array as an empty file.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A short write counts as failure too.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace foundation_test
