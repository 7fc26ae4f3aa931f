// Start in the main window with "Browsers at once" above 1: the run goes to worker processes
// with browsers of their own, and the window shows the queue's progress in its status line and
// the places in its results list as they reach the project, in the single-browser run's order.
#include "workers/WindowOverRun.h"

#include "app/ResultsModel.h"
#include "core/BrowsersAtOnce.h"
#include "workers/WindowRun.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <QToolButton>

using namespace phv::runtest;

TEST(WindowRun, SeveralBrowsersFillTheResultsListAndShowTheQueueProgress)
{
    RunHome home(twoByThreeData(), quickOptions(), {});
    ASSERT_TRUE(home.ok());
    ASSERT_TRUE(addValencia(home.path()));
    // The window and the workers it starts work in the run's program folder.
    WindowOverRun over(home);
    AppContext& context = over.context;
    phv::ui::MainWindow& window = *over.window;
    ASSERT_TRUE(phv::setBrowsersAtOnce(2));
    EXPECT_EQ(phv::browsersAtOnce(), 2);

    QStringList progressSeen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString text = window.findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextStatus1"))->text();
        if (text.startsWith(QStringLiteral("Searches done")) && !progressSeen.contains(text))
            progressSeen.append(text);
    });
    watch.start(100);
    phv::workers::runFromWindow(context, window, false, QStringLiteral(PHV_DIST_DIR "/placeharvest"));
    watch.stop();

    const phv::ui::ResultsModel* model = window.resultsModel();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->data(model->index(row, 0)).toString();
    EXPECT_EQ(names, twoByThreeNames());
    EXPECT_EQ(context.proyecto.fichasGrabadas, 20);
    // Progress while it ran, and the last figures left in view.
    EXPECT_GE(progressSeen.size(), 2) << progressSeen.join('\n').toStdString();
    const QString last = window.findChild<QLabel*>(QStringLiteral("Gadget_Principal_TextStatus2"))->text();
    EXPECT_TRUE(last.startsWith(QStringLiteral("Searches done 6 of 6 (0 in progress); places 20")))
        << last.toStdString();
    // The run ended: Start again, nothing to continue; the project holds the same rows.
    auto* start = window.findChild<QToolButton*>(QStringLiteral("Gadget_Principal_ButtonImage_Iniciar"));
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->isEnabled());
    const std::vector<PlaceRecord> records = readProject(context.proyecto.rutaPROYECTO);
    ASSERT_EQ(records.size(), 20u);
    for (size_t row = 0; row < records.size(); ++row)
        EXPECT_EQ(records[row].name, names.value(int(row)));
}
