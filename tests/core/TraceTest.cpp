#include "core/Trace.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "core/UserDialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <vector>

using phv_test::readFile;
using phv_test::writeAll;

namespace {

class TraceFile : public ::testing::Test
{
protected:
    phv_test::TemporaryProgramHome home;
    QString logs() const { return home.path("LOGS"); }

    void TearDown() override
    {
        phv::trace::line("", 0);
        phv::trace::close();
    }
    static QStringList traceLines()
    {
        QString text = QString::fromUtf8(readFile(phv::trace::currentFile()));
        EXPECT_TRUE(text.endsWith("\r\n"));
        text.chop(2);
        return text.split("\r\n");
    }
    void makeFile(const QString& name, int daysOld)
    {
        QFile f(logs() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush(); // a later flush would stamp the file with the current time again
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-daysOld), QFileDevice::FileModificationTime));
    }
    QStringList files() const { return QDir(logs()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

TEST_F(TraceFile, NameHeaderLineFormatAndIndentation)
{
    phv::trace::openNew("FECHA DE CREACION:");
    const QString path = phv::trace::currentFile();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(logs()).absolutePath());
    EXPECT_TRUE(QRegularExpression("^LOGS_\\d{8}_\\d{6}\\.TPlogs$").match(QFileInfo(path).fileName()).hasMatch());

    // Depth 2, then -1 keeps it, then 0, then 4, and no depth given keeps the 4. With the header
    // that makes six lines.
    phv::trace::line("x", 2);
    phv::trace::line("y", -1);
    phv::trace::line("z", 0);
    phv::trace::line(QString::fromUtf8("sesión"), 4);
    phv::trace::line("w");
    const QStringList lines = traceLines();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(QRegularExpression("^FECHA DE CREACION: \\d\\d/\\d\\d/\\d{4}, \\d\\d:\\d\\d:\\d\\d$")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    // The pattern takes one blank after the arrow; what follows the match is the indentation and
    // the text.
    const QRegularExpression stamp("^\\d\\d/\\d\\d/\\d{4}-\\d\\d:\\d\\d:\\d\\d => ");
    const QStringList bodies = {"  x", "  y", "z", QString::fromUtf8("    sesión"), "    w"};
    for (int i = 0; i < bodies.size(); ++i) {
        const auto match = stamp.match(lines[i + 1]);
        ASSERT_TRUE(match.hasMatch()) << lines[i + 1].toStdString();
        EXPECT_EQ(lines[i + 1].mid(match.capturedLength()), bodies[i]);
    }
    EXPECT_FALSE(readFile(path).startsWith("\xEF\xBB\xBF"));
}

TEST_F(TraceFile, LinesWhileClosedAreDroppedAndDialogsAreTraced)
{
    phv::trace::line("before any trace", 0);
    phv::UserDialogs dialogs{true};
    phv::trace::openNew("H");
    phv::trace::traceUnseenDialogs(dialogs);
    const QString path = phv::trace::currentFile();
    dialogs.inform("Title", "Something the user was told");
    phv::trace::close();
    EXPECT_TRUE(phv::trace::currentFile().isEmpty());
    phv::trace::line("after close", 0);
    const QByteArray content = readFile(path);
    EXPECT_FALSE(content.contains("before any trace"));
    EXPECT_FALSE(content.contains("after close"));
    EXPECT_TRUE(content.contains("Title: Something the user was told"));
}

TEST_F(TraceFile, UncreatableFolderLeavesNoTraceOpenAndNothingFails)
{
    // A plain file under the folder's name makes creating the folder fail whatever the user's
    // rights.
    ASSERT_TRUE(writeAll(logs(), "a file where the folder should be"));
    phv::trace::openNew("H");
    EXPECT_TRUE(phv::trace::currentFile().isEmpty());
    phv::trace::line("dropped", 2);
    phv::trace::cleanUp(60, "H");
    EXPECT_TRUE(phv::trace::currentFile().isEmpty());
    EXPECT_EQ(readFile(logs()), "a file where the folder should be");
}

TEST_F(TraceFile, CleanUpDeletesFilesOlderThanTheLimitWhateverTheirName)
{
    ASSERT_TRUE(QDir().mkpath(logs() + "/sub"));
    makeFile("old.xlsx", 61);
    makeFile("LOGS_20200101_000000.TPlogs", 90);
    makeFile("recent.TPlogs", 59);
    makeFile(".hidden_old", 61);
    // cleanUp opens its own trace, so the folder then holds that file and the one aged 59 days; 61
    // and 90 are past 60, hidden or not.
    phv::trace::cleanUp(60, "H");
    const QString current = QFileInfo(phv::trace::currentFile()).fileName();
    ASSERT_FALSE(current.isEmpty());
    EXPECT_EQ(files(), (QStringList{current, "recent.TPlogs"}));
    EXPECT_TRUE(QFileInfo(logs() + "/sub").isDir()) << "folders are skipped";
    const QStringList lines = traceLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(" => LIMPIEZA DE ARCHIVOS DE LOGS"));

    // Negative days: every file goes, then only the new trace is there.
    QThread::msleep(1100); // the new trace gets a new name
    // Its age of 0 days is more than -1, so it goes, as do recent.TPlogs and the trace made by the
    // first clean-up.
    makeFile("fresh.txt", 0);
    phv::trace::cleanUp(-1, "H");
    EXPECT_EQ(files(), QStringList{QFileInfo(phv::trace::currentFile()).fileName()});
    EXPECT_TRUE(QFileInfo(logs() + "/sub").isDir());
}

TEST_F(TraceFile, LinesFromSeveralThreadsNeverInterleave)
{
    phv::trace::openNew("H");
    constexpr int threads = 4;
    constexpr int perThread = 300;
    std::vector<QThread*> workers;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(QThread::create([t] {
            for (int i = 0; i < perThread; ++i)
                phv::trace::line(QString("worker %1 line %2 ").arg(t).arg(i) + QString(40, QChar('a' + t)), -1);
        }));
        workers.back()->start();
    }
    // A QThread must have finished before it is deleted, and create leaves the deleting to the
    // caller.
    for (QThread* w : workers) {
        w->wait();
        delete w;
    }
    const QStringList lines = traceLines();
    ASSERT_EQ(lines.size(), 1 + threads * perThread);
    // One letter and 39 repeats make the 40 each worker writes, so a line cut by another thread
    // fails to match. There is no room for indentation after the arrow: -1 keeps the depth in
    // force, which has to be 0 here.
    const QRegularExpression whole("^\\S+ => worker (\\d) line \\d+ ([a-d])\\2{39}$");
    for (int i = 1; i < lines.size(); ++i)
        ASSERT_TRUE(whole.match(lines[i]).hasMatch()) << lines[i].toStdString();
}

} // namespace
