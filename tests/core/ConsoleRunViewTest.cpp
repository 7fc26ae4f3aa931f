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
