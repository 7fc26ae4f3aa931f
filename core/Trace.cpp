#include "core/Trace.h"

#include "core/UserDialogs.h"
#include "common/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <memory>

namespace phv::trace {

namespace {

struct State
{
    QMutex mutex;
    std::unique_ptr<QFile> file;
    QString indentation;
};

// Built on first use; C++ makes that initialisation thread-safe, so whichever thread traces first
// may create it.
State& state()
{
    static State instance;
    return instance;
}

QString logsFolder()
{
    return phv::inProgramFolder(QStringLiteral("LOGS"));
}

// The caller must already hold s.mutex: QMutex is not recursive by default, so locking again here
// would deadlock.
void closeLocked(State& s)
{
    if (s.file) {
        s.file->close();
        s.file.reset();
    }
}

} // namespace

void openNew(const QString& headerLabel)
{
    State& s = state();
    {
        QMutexLocker lock(&s.mutex);
        closeLocked(s);
        const QString folder = logsFolder();
        if (!QDir().mkpath(folder))
            return;
        const QDateTime now = QDateTime::currentDateTime();
        auto file =
            std::make_unique<QFile>(folder + QStringLiteral("/LOGS_") +
                                    now.toString(QStringLiteral("yyyyMMdd_hhmmss")) + QStringLiteral(".TPlogs"));
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file->write((headerLabel + QLatin1Char(' ') + now.toString(QStringLiteral("dd/MM/yyyy, hh:mm:ss")) +
                     QStringLiteral("\r\n"))
                        .toUtf8());
        file->flush();
        s.file = std::move(file);
    }
}

void traceUnseenDialogs(UserDialogs& dialogs)
{
    dialogs.setTraceSink([](const QString& text) { line(text, -1); });
}

void line(const QString& text, int indentation)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy-hh:mm:ss"));
    // Handled before the file check, so an indentation set while no trace is open still applies
    // later. After line("a", 4), line("b") is also indented by 4 blanks until a call passes 0.
    if (indentation == 0)
        s.indentation.clear();
    else if (indentation > 0)
        s.indentation = QString(indentation, QLatin1Char(' '));
    if (!s.file)
        return;
    // Flushed line by line: after a crash the trace must show how far the program got.
    s.file->write((stamp + QStringLiteral(" => ") + s.indentation + text + QStringLiteral("\r\n")).toUtf8());
    s.file->flush();
}

void close()
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    closeLocked(s);
}

void cleanUp(int days, const QString& headerLabel)
{
    // Releases the lock again before the deletions; openNew and line each take it themselves.
    close();
    const QDateTime limit = QDateTime::currentDateTime().addDays(-qint64(days));
    const QDir folder(logsFolder());
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // With days = 7 a file last modified 8 days ago goes and one from 6 days ago stays.
        if (days < 0 || entry.lastModified() < limit)
            QFile::remove(entry.absoluteFilePath());
    }
    openNew(headerLabel);
    line(QStringLiteral("LIMPIEZA DE ARCHIVOS DE LOGS"), -1);
}

QString currentFile()
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return s.file ? s.file->fileName() : QString();
}

} // namespace phv::trace
