// How a shared run ends, as a person reads it: the same "run:" lines as a single-browser batch
// run before the project's folder, and a shortage of proxies said once at the start.

#include "SharedRunData.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace phv::runtest;

namespace {

using SharedRunEndings = SharedRunHome;

} // namespace

TEST_F(SharedRunEndings, AFinishedRunNamesTheExportCommand)
{
    home->writeKeywords({QStringLiteral("tapas")});
    auto process = home->startProgram(sharedArguments(2));
    const BatchResult result = RunHome::finish(*process, {}, 300000);
    const std::string output = (result.lines.join('\n') + QLatin1Char('\n') + result.errors).toStdString();
    ASSERT_EQ(result.exitCode, 0) << output;
    ASSERT_GE(result.lines.size(), 3) << output;
    const QStringList end = result.lines.mid(result.lines.size() - 3, 2); // before "project:"
    EXPECT_EQ(end.at(0), QStringLiteral("run: finished")) << output;
    EXPECT_TRUE(end.at(1).startsWith(QStringLiteral("run: now you can export the data: ")) &&
                end.at(1).contains(QStringLiteral("phvexport_v2.dat ")) &&
                end.at(1).contains(QStringLiteral("RUTAPROYECTO=") + result.projectFolder()))
        << output;
}

// Every proxy dead: the workers say why and the run ends as a failure naming the proxies,
// instead of sitting at no places; more workers than proxies is said first.
TEST_F(SharedRunEndings, DeadProxiesAreSaidAndEndTheRunWithItsReason)
{
    home->writeKeywords({QStringLiteral("tapas")});
    const QString proxies = home->path() + QStringLiteral("dead-proxies.txt");
    QFile file(proxies);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 2; ++i)
        file.write(QStringLiteral("http://127.0.0.1:%1\n").arg(closedLoopbackPort()).toUtf8());
    file.close();

    QStringList arguments = sharedArguments(3);
    arguments << QStringLiteral("--proxies") << proxies;
    auto process = home->startProgram(arguments);
    const BatchResult result = RunHome::finish(*process, {}, 300000);
    const std::string output = (result.lines.join('\n') + QLatin1Char('\n') + result.errors).toStdString();
    ASSERT_FALSE(result.crashed) << output;
    EXPECT_EQ(result.exitCode, 7) << output;
    ASSERT_TRUE(!result.lines.isEmpty() && result.lines.last().startsWith(QStringLiteral("project: "))) << output;

    const QStringList end = result.linesStartingWith(QStringLiteral("run: "));
    ASSERT_GE(end.size(), 3) << output;
    EXPECT_EQ(end.first(), QStringLiteral("run: 3 workers and 2 usable proxies, one proxy a worker: 1 workers wait "
                                          "for a proxy"));
    EXPECT_TRUE(end.at(end.size() - 2).startsWith(QStringLiteral("run: failed: every proxy of the run cannot be used")))
        << output;
    EXPECT_TRUE(end.last().contains(QStringLiteral("placeharvest --check-proxies ") + proxies) &&
                end.last().contains(QStringLiteral(" --proxies ") + proxies + QStringLiteral(" --continue goes on")))
        << output;
    bool namedByAWorker = false;
    for (const QString& line : result.lines)
        namedByAWorker = namedByAWorker || (line.startsWith(QStringLiteral("worker ")) &&
                                            line.contains(QStringLiteral("every proxy of the run cannot be used (")));
    EXPECT_TRUE(namedByAWorker) << output;
    EXPECT_FALSE(QString::fromStdString(output).contains(QStringLiteral("export"))) << output;
}

// A run without location choices searches one place-holder locality; its job lines say so in
// words, not with the language table's internal token.
TEST_F(SharedRunEndings, AJobOfNoLocalitySaysSo)
{
    STRconfig config = quickOptions();
    config.loopUbicaciones = 0;
    home->writeSettings(config);
    home->writeKeywords({QStringLiteral("tapas")});
    auto process = home->startProgram(sharedArguments(1, false, QStringLiteral("sqlite")));
    const BatchResult result = RunHome::finish(*process, {}, 300000);
    const QString output = result.lines.join('\n');
    ASSERT_FALSE(result.crashed) << output.toStdString();
    EXPECT_EQ(result.linesStartingWith(QStringLiteral("worker 1: job 0: tapas -> (no locality)")).size(), 1)
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("-EmptyList-")) || output.contains(QStringLiteral("-ListaVacia-")))
        << output.toStdString();
}
