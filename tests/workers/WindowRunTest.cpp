// Start in the main window with "Browsers at once" above 1: the run goes to worker processes
// with browsers of their own, and the window shows the queue's progress in its status line and
// the places in its results list as they reach the project, in the single-browser run's order.
#include "workers/WindowOverRun.h"

#include "app/CoverageMap.h"
#include "app/CoverageMapWindow.h"
#include "app/ResultsModel.h"
#include "common/MessageIds.h"
#include "core/BrowsersAtOnce.h"
#include "core/UserDialogs.h"
#include "search/run/AreaRunHome.h"
#include "workers/WindowRun.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

using namespace phv::runtest;

// The window and the workers it starts work in the run's program folder.
using WindowRun = WindowOverRunTest;

TEST_F(WindowRun, SeveralBrowsersFillTheResultsListAndShowTheQueueProgress)
{
    AppContext& context = over->context;
    phv::ui::MainWindow& window = *over->window;
    ASSERT_TRUE(phv::setBrowsersAtOnce(2));
    EXPECT_EQ(phv::browsersAtOnce(), 2);

    // The counter of an earlier run is in view when Start is pressed.
    context.proyecto.fichasGrabadas = 7;
    auto* total = window.findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextTotalFichasExtraidas"));
    auto* cancel = window.findChild<QToolButton*>(QStringLiteral("Gadget_Principal_ButtonImage_Cancelar"));
    ASSERT_NE(total, nullptr);
    ASSERT_NE(cancel, nullptr);
    total->setText(QStringLiteral("7"));

    const phv::ui::ResultsModel* model = window.resultsModel();
    QStringList progressSeen;
    QStringList totalsSeen;
    QStringList outOfStep;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString text = window.findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextStatus1"))->text();
        if (text.startsWith(QStringLiteral("Searches done")) && !progressSeen.contains(text))
            progressSeen.append(text);
        if (!cancel->isEnabled())
            return;
        if (totalsSeen.value(totalsSeen.size() - 1) != total->text())
            totalsSeen.append(total->text());
        // The list holds every place written so far, and the counter says so.
        if (model->rowCount() != context.proyecto.fichasGrabadas || total->text() != QString::number(model->rowCount()))
            outOfStep << QStringLiteral("rows %1, total %2, written %3")
                             .arg(model->rowCount())
                             .arg(total->text())
                             .arg(context.proyecto.fichasGrabadas);
    });
    // Each place shows up while the run is going, not after it.
    int insertedWhileRunning = 0;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        if (cancel->isEnabled())
            insertedWhileRunning += last - first + 1;
    });
    // The end of the run is announced as with one browser, once the controls are back.
    QStringList boxes;
    context.dialogs->setTraceSink([&](const QString& line) {
        if (line.startsWith(QStringLiteral("[message] Info: ")) && cancel->isEnabled())
            boxes << QStringLiteral("while running: ") + line;
        else if (line.startsWith(QStringLiteral("[message] Info: ")))
            boxes << line;
    });
    watch.start(100);
    phv::workers::runFromWindow(context, window, false, QStringLiteral(PHV_DIST_DIR "/placeharvest"));
    watch.stop();
    context.dialogs->setTraceSink({});
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_EQ(boxes.first(), QStringLiteral("[message] Info: ") + context.language.message(phv::msg::ProcessEnd) +
                                 QStringLiteral("\r\n\r\n") + context.language.message(phv::msg::ExportNow));

    EXPECT_EQ(insertedWhileRunning, 20);
    EXPECT_TRUE(outOfStep.isEmpty()) << outOfStep.join('\n').toStdString();
    ASSERT_FALSE(totalsSeen.isEmpty());
    EXPECT_EQ(totalsSeen.first(), QStringLiteral("0"))
        << "a new run counts from 0: " << totalsSeen.join(' ').toStdString();
    EXPECT_EQ(total->text(), QStringLiteral("20"));

    const QStringList names = shownNames(window);
    EXPECT_EQ(names, twoByThreeNames());
    EXPECT_EQ(context.proyecto.fichasGrabadas, 20);
    // Progress while it ran, and the last figures left in view.
    EXPECT_GE(progressSeen.size(), 2) << progressSeen.join('\n').toStdString();
    const QString last = window.findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextStatus2"))->text();
    EXPECT_TRUE(last.startsWith(QStringLiteral("Searches done 6 of 6 (0 in progress); places 20")))
        << last.toStdString();
    // The progress bar follows the coordinator's counts.
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("Gadget_Principal_ProgressRun"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 6);
    EXPECT_EQ(bar->value(), 6);
    EXPECT_EQ(bar->text(), QStringLiteral("search 6 of 6"));
    // The run ended: Start again, nothing to continue; the project holds the same rows.
    auto* start = window.findChild<QToolButton*>(QStringLiteral("Gadget_Principal_ButtonImage_Iniciar"));
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->isEnabled());
    const std::vector<PlaceRecord> records = readProject(context.proyecto.rutaPROYECTO);
    ASSERT_EQ(records.size(), 20u);
    for (size_t row = 0; row < records.size(); ++row)
        EXPECT_EQ(records[row].name, names.value(int(row)));
}

// A start the checks refuse (here: no keyword) leaves the earlier run in view and the project
// as it was: its rows in the list, its counter, its part number.
TEST_F(WindowRun, ARefusedStartLeavesTheEarlierRunInView)
{
    AppContext& context = over->context;
    phv::ui::MainWindow& window = *over->window;
    ASSERT_TRUE(phv::setBrowsersAtOnce(2));

    PlaceRecord earlier;
    earlier.name = QStringLiteral("Bar de antes");
    const int row = window.recordLines().appendRecord(earlier);
    window.resultRowChanged(row, true);
    context.proyecto.xlsParteNumero = 3;
    context.proyecto.fichasGrabadas = 1001;
    auto* total = window.findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextTotalFichasExtraidas"));
    ASSERT_NE(total, nullptr);
    total->setText(QStringLiteral("1001"));
    window.setKeywordText(QStringLiteral("  \n"));

    phv::workers::runFromWindow(context, window, false, QStringLiteral(PHV_DIST_DIR "/placeharvest"));

    EXPECT_EQ(window.resultsModel()->rowCount(), 1);
    EXPECT_EQ(total->text(), QStringLiteral("1001"));
    EXPECT_EQ(context.proyecto.xlsParteNumero, 3);
    EXPECT_EQ(context.proyecto.fichasGrabadas, 1001);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextStatus2"))->text(),
              QStringLiteral("There is no keyword to search"));
}

// The window's area with several browsers: the workers search its views, the project gets every
// place inside once, and the coverage map follows the run, a view and a dot at a time.
TEST(WindowAreaRun, SeveralBrowsersSearchTheAreaOverViewsAndTheMapFollows)
{
    using namespace phv::runtest::town;
    qputenv("PLACEHARVEST_LEASE_SECONDS", "6");
    RunHome home(townData(), lightOptions(), {});
    ASSERT_TRUE(home.ok());
    ASSERT_TRUE(setSiteCap(home));
    const QString box = QStringLiteral("40.41,-3.71,40.42,-3.70");
    {
        WindowOverRun over(home);
        over.window->setKeywordText(Keyword);
        ASSERT_TRUE(phv::setBrowsersAtOnce(2));
        phv::ui::CoverageMapWindow* map = over.window->showCoverageMap();
        int viewsSeen = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout,
                         [&] { viewsSeen = std::max(viewsSeen, int(map->map()->data().views.size())); });
        watch.start(50);
        phv::workers::runFromWindow(over.context, *over.window, false, QStringLiteral(PHV_DIST_DIR "/placeharvest"),
                                    box);
        watch.stop();
        phv::setBrowsersAtOnce(1);
        const QString folder = over.context.proyecto.rutaPROYECTO;
        const auto counts = countByName(readProject(folder));
        std::set<QString> stored;
        for (const auto& [name, count] : counts) {
            EXPECT_EQ(count, 1) << name.toStdString();
            stored.insert(name);
        }
        EXPECT_EQ(stored, namesInside(box));
        QString area;
        QVector<phv::geo::CoverageEntry> views;
        ASSERT_TRUE(phv::geo::readCoverageFile(folder + QStringLiteral("coverage.geojson"), &area, &views));
        EXPECT_GT(views.size(), 1);
        EXPECT_EQ(map->map()->data().views.size(), views.size());
        EXPECT_GT(viewsSeen, 0) << "the map showed views during the run";
        EXPECT_EQ(map->map()->data().places.size(), int(stored.size()));
    }
    qunsetenv("PLACEHARVEST_LEASE_SECONDS");
}
