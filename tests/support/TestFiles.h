#pragma once
// File helpers of the tests: read a whole file, write one (its folder made, optionally with
// extra permissions), and the one temporary program folder of the tests, which
// PLACEHARVEST_HOME points at for the life of the object.

#include "support/EnvGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace phv_test {

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes `content` over the file at `path` (its folder must exist); false when that fails.
inline bool writeAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

constexpr QFile::Permissions Executable = QFile::ExeOwner | QFile::ExeUser;

inline void writeFile(const QString& path, const QByteArray& content, QFile::Permissions extra = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
    file.close();
    if (extra)
        file.setPermissions(file.permissions() | extra);
}

// A fresh temporary program folder: PLACEHARVEST_HOME points at it while the object lives
// and gets its old value (or its absence) back afterwards.
class TemporaryProgramHome
{
public:
    TemporaryProgramHome() { EXPECT_TRUE(m_dir.isValid()); }

    // The folder ending with "/", or a path inside it.
    QString path(const QString& relative = QString()) const { return m_dir.path() + QLatin1Char('/') + relative; }
    bool isValid() const { return m_dir.isValid(); }

    void write(const QString& relative, const QByteArray& content) const { writeFile(path(relative), content); }
    QByteArray read(const QString& relative) const { return readFile(path(relative)); }

private:
    QTemporaryDir m_dir;
    EnvGuard m_home{"PLACEHARVEST_HOME", m_dir.path().toUtf8()};
};

} // namespace phv_test
