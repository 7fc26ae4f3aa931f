// Harvests a fixed set of places of the local map site with the real fixed waits (wait scale
// 1) and prints, per place, the wall time next to the fixed waits prescribed for the path it
// took. The difference is the program's own cost (scripts, page reads, regular expressions)
// plus the page-load waits; the goal is under 10 % of the prescribed waits.
//
//   phv_search_bench [places]      (default 4, at most 6)

#include "SearchHarness.h"

#include "common/PlaceRecord.h"
#include "search/CoordinatesReader.h"
#include "search/PlaceHarvester.h"
#include "search/ReviewsReader.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using nlohmann::json;
using namespace phv::search;

namespace {

// Six places that differ in how they show coordinates and opening hours. Both cycle with (i - 1) %
// 3: p1 has "url" and "inline", p2 "before" and "button", p3 "after" and "button2", and p4 starts
// over. The default of 4 places therefore takes each form at least once.
json siteData()
{
    const json hours = {"lunes, de 13:00 a 16:00", "martes, Cerrado"};
    // The reviews include the characters & and <, a score given as text in place of stars, and an
    // empty text, so that the reader's different cases are part of the measured time.
    const json reviews = json::array({{{"user", "Ana"}, {"stars", 5}, {"text", "Muy buena comida."}},
                                      {{"user", "José"}, {"stars", 4}, {"text", "Correcto & barato < 10 euros."}},
                                      {{"user", "Núria"}, {"scoreText", "4/5"}, {"text", ""}}});
    json places = json::array();
    const char* coords[] = {"url", "before", "after"};
    const char* forms[] = {"inline", "button", "button2"};
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        places.push_back({{"id", "p" + n},
                          {"name", "Casa Número " + n},
                          {"category", "Restaurante"},
                          {"rating", "4,5"},
                          {"address", "Calle Mayor, " + n + ", 28013 Madrid"},
                          {"plusCode", "8CGQ+1" + n + "R Madrid"},
                          {"phone", "+34 91 200 00 0" + n},
                          {"website", "https://casa" + n + ".example/"},
                          {"claimLink", i % 2 == 0},
                          {"lat", "40.41" + n},
                          {"lng", "-3.70" + n},
                          {"coords", coords[(i - 1) % 3]},
                          {"hours", hours},
                          {"hoursForm", forms[(i - 1) % 3]},
                          {"description", "Cocina castellana.\nDesde 1974."},
                          {"reviews", reviews}});
    }
    return json{{"switches", {{"batch", 0}}},
                {"places", places},
                {"searches", json::array({{{"q", "bench"}, {"results", {"p1", "p2", "p3", "p4", "p5", "p6"}}}})}};
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application and the harness exist, so that they are in place for whatever
    // reads them later. qputenv replaces a value from the caller's environment, so the benchmark
    // cannot run with shortened waits by accident.
    qputenv("PLACEHARVEST_WAIT_SCALE", "1");
    qputenv("PLACEHARVEST_NO_DIALOGS", "1");
    // Only a default: a platform chosen by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt requires this attribute to be set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // Text that is not a number converts to 0 and is raised to 1, and 9 is lowered to 6, the
    // number of places in the list.
    const int count = argc > 1 ? qBound(1, QByteArray(argv[1]).toInt(), 6) : 4;

    phv::testing::SearchHarness harness;
    std::string error;
    if (!harness.start(siteData(), &error)) {
        std::fprintf(stderr, "cannot start: %s\n", error.c_str());
        return 1;
    }
    harness.allOptionsOn();
    if (!harness.openSearch("bench")) {
        std::fprintf(stderr, "the result list did not show\n");
        return 1;
    }
    // The list page is read into the search snapshot while it is still showing, before a place is
    // opened and outside the timed part.
    harness.context->page.readPageHtml(SearchSnapshot);

    SearchContext& context = *harness.context;
    PlaceHarvester harvester(context);
    std::printf("%-16s %10s %14s %12s %9s\n", "place", "wall ms", "prescribed ms", "overhead ms", "overhead");
    SearchContext::Costs costs = context.costs();
    double totalWall = 0;
    double totalPrescribed = 0;
    for (int i = 1; i <= count; ++i) {
        PlaceRecord record;
        // Taken again for each place, so the cost of going back to the list is not charged to the
        // next place.
        costs = context.costs();
        QElapsedTimer timer;
        timer.start();
        // The context keeps a running total of prescribed waits. The difference across the three
        // steps below is what this place's path called for.
        const double before = context.prescribedWaitMs();
        const QString result =
            harvestResultText(harvester.harvestPlace(i, phv::testing::resultItem(i), false, false, record));
        // Coordinates and reviews are read from the place that harvestPlace leaves open, so both
        // must come before the return to the list.
        const QString coordinates = readCoordinates(context);
        record.reviewsText = readReviews(context, true, false);
        const double wall = double(timer.nsecsElapsed()) / 1e6;
        const double prescribed = context.prescribedWaitMs() - before;
        totalWall += wall;
        totalPrescribed += prescribed;
        // Overhead is the wall time beyond the prescribed waits, as a share of those waits: 10,800
        // ms against 10,000 ms gives 800 ms and 8.0 %.
        std::printf("%-16s %10.0f %14.0f %12.0f %8.1f%%   %s %s\n", record.name.toUtf8().constData(), wall, prescribed,
                    wall - prescribed, 100.0 * (wall - prescribed) / prescribed, result.toUtf8().constData(),
                    coordinates.isEmpty() ? "(no coordinates)" : coordinates.toUtf8().constData());
        const SearchContext::Costs now = context.costs();
        std::printf("%16s scripts %d, element operations +%.0f ms, wait overrun +%.0f ms, page loads %.0f ms, "
                    "page reads %.0f ms\n",
                    "", now.scripts - costs.scripts, now.elementOpsMs - costs.elementOpsMs,
                    now.waitOverrunMs - costs.waitOverrunMs, now.pageLoadMs - costs.pageLoadMs,
                    now.pageReadsMs - costs.pageReadsMs);
        costs = now;
        // Not done after the last place. The argument is the position that is harvested next.
        if (i < count && !harness.backToList(i + 1)) {
            std::fprintf(stderr, "the list did not come back\n");
            return 1;
        }
    }
    // Worked out from the sums and not as a mean of the percentages, so a place with long waits
    // weighs more than a short one.
    const double overhead = 100.0 * (totalWall - totalPrescribed) / totalPrescribed;
    std::printf("%-16s %10.0f %14.0f %12.0f %8.1f%%   goal < 10%%: %s\n", "total", totalWall, totalPrescribed,
                totalWall - totalPrescribed, overhead, overhead < 10.0 ? "met" : "NOT met");
    // Missing the goal is reported in the last line only. The exit code is 1 just when the
    // harness, the search or the return to the list failed.
    return 0;
}
