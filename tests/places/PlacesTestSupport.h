/*
 * Gives a test a throwaway folder and redirects the program's home variable to it. The constructor
 * records the variable's earlier state before overwriting it, and the destructor uses that record,
 * so nested objects have to end in reverse order of creation. The file helpers resolve relative
 * paths against the same folder.
 */
#pragma once
// A temporary program folder for one test: PLACEHARVEST_HOME points at it while the object
// lives and gets its old value back afterwards.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class TemporaryHome
{
public:
    // Kept apart from the value because qgetenv returns an empty array both for an unset variable
    // and for one set to nothing.
    TemporaryHome() : m_hadOld(qEnvironmentVariableIsSet("PLACEHARVEST_HOME")), m_old(qgetenv("PLACEHARVEST_HOME"))
    {
        EXPECT_TRUE(m_dir.isValid());
        qputenv("PLACEHARVEST_HOME", m_dir.path().toUtf8());
    }
    ~TemporaryHome()
    {
        if (m_hadOld)
            qputenv("PLACEHARVEST_HOME", m_old);
        else
            qunsetenv("PLACEHARVEST_HOME");
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    // The folder, ending with "/".
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    QString path(const QString& relative) const { return folder() + relative; }

    void write(const QString& relative, const QByteArray& content) const
    {
        const QString target = path(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(target);
        file.write(content);
    }

    // A missing file and an empty one both give an empty array.
    QByteArray read(const QString& relative) const
    {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    bool m_hadOld;
    QByteArray m_old;
};
