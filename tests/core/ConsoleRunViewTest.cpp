// The batch run's view: the lines scripts and the shared-run coordinator read, one per event.

#include "core/ConsoleRunView.h"
#include "common/LanguageTable.h"
#include "core/UserDialogs.h"

#include <gtest/gtest.h>

#include <QStringList>

using phv::ConsoleRunView;

TEST(ConsoleRunView, EachEventOfARunIsOneLine)
{
    QStringList lines;
    ConsoleRunView view([&lines](const QString& line) { lines << line; });
    PlaceRecord place;
    place.name = QStringLiteral("Bar Pepe");
    phv::RunCosts costs;
    costs.scripts = 12;
    costs.elementOpsMs = 3.7;
    costs.pageLoadMs = 250.2;

    view.searchStarted(QStringLiteral("tapas"), QStringLiteral("Madrid, Spain"));
    view.searchStarted(QStringLiteral("https://example.test/maps/search/bares"), QString());
    view.pageStarted(2);
    view.placeStored(place, 7, 5);
    view.runRestarting();
    view.runEnded(1500.9, costs);
    // What only the window shows prints nothing.
    view.setStatusLine1(QStringLiteral("Handling keyword"));
    view.setTotalText(QStringLiteral("5"));
    view.rowWritten(place);

    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("search: tapas -> Madrid, Spain"),
                         QStringLiteral("search: https://example.test/maps/search/bares"),
                         QStringLiteral("page: 2"),
                         QStringLiteral("place: read 7, stored 5: Bar Pepe"),
                         QStringLiteral("restart: the site refused to turn pages too often; continuing the run"),
                         QStringLiteral("waits: 1500 ms prescribed"),
                         QStringLiteral("costs: 12 page scripts, element operations 3 ms, wait overruns 0 ms, page "
                                        "loads 250 ms, page reads 0 ms"),
                     }));
    // A view without a results list tells the run to count the record lines itself.
    EXPECT_EQ(view.resultRowCount(), -1);
}

// The run's question and end box default to the program's dialogs, in the texts of the language;
// a batch or worker view keeps them without overriding anything.
TEST(RunViewDefaults, KeepProjectQuestionAndRunEndBoxGoThroughTheDialogs)
{
    QStringList shown;
    phv::UserDialogs dialogs{true};
    dialogs.setTraceSink([&](const QString& line) { shown.append(line); });
    phv::RunView view;
    const struct
    {
        phv::dialogs::Answer answer;
        phv::RunView::KeepProject expected;
    } cases[] = {{phv::dialogs::Answer::Yes, phv::RunView::KeepProject::Keep},
                 {phv::dialogs::Answer::No, phv::RunView::KeepProject::Discard},
                 {phv::dialogs::Answer::Cancel, phv::RunView::KeepProject::Cancel}};
    const struct
    {
        const char* language;
        const char* question;
    } languages[] = {
        {"english",
         "WARNING: THERE IS A PROJECT WITH DATA\r\n\r\nDo you want to continue it?\r\n\r\n(Press YES to keep "
         "the data, NO to delete the previous data, CANCEL to cancel the operation)"},
        {"spanish",
         "ATENCIÓN: ACTUALMENTE HAY UN PROYECTO CON DATOS\r\n\r\n¿Quieres continuarlo?\r\n\r\n(Pulsa SI para "
         "conservar datos, NO para eliminar datos anteriores, CANCEL para cancelar operación)"},
    };
    for (const auto& each : languages) {
        SCOPED_TRACE(each.language);
        LanguageTable language;
        language.load(QString::fromLatin1(each.language), QString());
        for (const auto& item : cases) {
            shown.clear();
            dialogs.setNextAnswer(item.answer);
            EXPECT_EQ(view.askKeepProject(dialogs, language), item.expected);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown.first().contains(QString::fromUtf8(each.question))) << shown.first().toStdString();
        }
        shown.clear();
        view.showRunEnd(dialogs, language, QStringLiteral("Process ended"));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().contains(QStringLiteral("Info: Process ended"))) << shown.first().toStdString();
    }
}

// The time left comes from the run's own pace: the searches this run made and the time they
// took; nothing is said before its first search, nor of searches an earlier run made.
TEST(RunProgress, TheTimeLeftFollowsTheRunsOwnPace)
{
    const struct
    {
        const char* name;
        phv::RunProgress progress;
        const char* text;
    } cases[] = {
        {"nothing made yet", {0, 12, 0, 0}, "search 0 of 12"},
        {"3 of 12 in 9 min", {3, 12, 0, 9 * 60000}, "search 3 of 12, about 27 min left"},
        {"an earlier run's searches are not this run's pace",
         {5, 12, 4, 2 * 60000},
         "search 5 of 12, about 14 min left"},
        {"only the earlier run's so far", {4, 12, 4, 60000}, "search 4 of 12"},
        {"seconds left are one minute", {11, 12, 0, 11000}, "search 11 of 12, about 1 min left"},
        {"the last one made", {12, 12, 0, 60000}, "search 12 of 12"},
    };
    LanguageTable english;
    for (const auto& item : cases)
        EXPECT_EQ(phv::progressText(english, item.progress).toStdString(), item.text) << item.name;
    LanguageTable spanish;
    spanish.load(QStringLiteral("spanish"), QString());
    EXPECT_EQ(phv::progressText(spanish, {3, 12, 0, 9 * 60000}),
              QStringLiteral("búsqueda 3 de 12, quedan unos 27 min"));
}

TEST(ConsoleRunView, AProgressLineFollowsEverySearchMade)
{
    QStringList lines;
    ConsoleRunView view([&lines](const QString& line) { lines << line; });
    view.progressChanged({0, 4, 0, 0});  // the run's start: nothing made yet
    view.progressChanged({2, 4, 2, 10}); // a continued run's start
    view.progressChanged({3, 4, 2, 120000});
    view.progressChanged({4, 4, 2, 240000});
    EXPECT_EQ(lines.join('\n').toStdString(), "progress: search 3 of 4, about 2 min left\nprogress: search 4 of 4");
}
