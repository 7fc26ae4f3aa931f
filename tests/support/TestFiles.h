#pragma once
// File helpers of the tests: read a whole file, write one (its folder made, optionally with
// extra permissions), and a temporary program folder that PLACEHARVEST_HOME points at for the
// life of the object.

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

class TemporaryProgramHome
{
public:
    QString path() const { return m_dir.path() + QLatin1Char('/'); }

private:
    QTemporaryDir m_dir;
    EnvGuard m_home{"PLACEHARVEST_HOME", m_dir.path().toUtf8()};
};

} // namespace phv_test
