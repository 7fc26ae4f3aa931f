// How searches end: a page that does not turn, places drifting away from the searched
// province, the per-locality limit.
#include "RunData.h"

#include <gtest/gtest.h>

using namespace phv::runtest;
using nlohmann::json;

namespace {

json placesIn(const std::string& prefix, int from, int to, const std::string& province)
{
    json list = json::array();
    for (int n = from; n <= to; ++n)
        list.push_back(place(prefix + std::to_string(n), "Casa " + prefix + " " + std::to_string(n), province, province,
                             province == "Madrid" ? "Comunidad de Madrid" : "Castilla-La Mancha", 0));
    return list;
}

json ids(const std::string& prefix, int from, int to)
{
    json list = json::array();
    for (int n = from; n <= to; ++n)
        list.push_back(prefix + std::to_string(n));
    return list;
}

// The lists one after the other.
json joined(std::initializer_list<json> lists)
{
    json all = json::array();
    for (const json& list : lists)
        for (const auto& item : list)
            all.push_back(item);
    return all;
}

STRconfig withoutReviews()
{
    STRconfig config = fullOptions();
    config.opiniones = 0;
    return config;
}

// One page of up to 20 places, all drawn at once.
json onePage(const json& places, const json& searches)
{
    return {{"switches", {{"pageSize", 20}, {"settleMs", 0}, {"loadMs", 0}, {"batch", 0}}},
            {"places", places},
            {"searches", searches}};
}

// Runs the keywords of `home` with the province of Madrid as the one locality.
BatchResult runInMadridAlone(RunHome& home)
{
    STRProyecto project;
    project.paisCODIGO = QStringLiteral("ES");
    project.provinciaID = 1;
    home.writeSettings(withoutReviews(), project);
    return home.run(false);
}

} // namespace

TEST(Pages, APageThatNeverTurnsIsGivenUpAndFiveGivenUpSearchesRestartTheRun)
{
    json places = json::array();
    json searches = json::array();
    QStringList keywords;
    for (int k = 1; k <= 5; ++k) {
        const std::string prefix = "k" + std::to_string(k) + "p";
        for (const auto& p : placesIn(prefix, 1, 3, "Madrid"))
            places.push_back(p);
        searches.push_back({{"keyword", "clave" + std::to_string(k)}, {"results", ids(prefix, 1, 3)}});
        keywords << QStringLiteral("clave%1").arg(k);
    }
    json data = {{"switches", {{"pageSize", 2}, {"settleMs", 0}, {"loadMs", 0}, {"stuckNext", -1}}},
                 {"places", places},
                 {"searches", searches}};
    STRconfig config = fullOptions();
    config.loopUbicaciones = 0;
    config.opiniones = 0;
    RunHome home(data, config, keywords);
    ASSERT_TRUE(home.ok());
    const BatchResult result = home.run(false);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    // The fifth given-up search stops the run, which starts again in continue mode at the
    // fifth keyword and gives it up once more.
    EXPECT_EQ(result.linesStartingWith(QStringLiteral("restart: ")).size(), 1);
    const QStringList searched = result.linesStartingWith(QStringLiteral("search: "));
    EXPECT_EQ(searched.size(), 6) << searched.join('\n').toStdString();
    EXPECT_EQ(searched.last(), QStringLiteral("search: clave5"));
    EXPECT_EQ(home.traceText().count(QStringLiteral("Conexión a Google Maps errónea. Reintentos: 4.")), 6);
    EXPECT_EQ(home.traceText().count(QStringLiteral("Conexión a Google Maps errónea. Reintentos: 5.")), 0);
    // Only the first page of every search was read, each place once.
    const auto records = readProject(result.projectFolder());
    EXPECT_EQ(records.size(), 10u);
    for (const auto& [name, count] : countByName(records)) {
        EXPECT_EQ(count, 1) << name.toStdString();
        EXPECT_FALSE(name.endsWith(QStringLiteral(" 3"))) << name.toStdString();
    }
}

TEST(Pages, PlacesDriftingToAnotherProvinceEndTheSearchAfterFiveOfThem)
{
    json places = placesIn("d", 1, 10, "Madrid");
    for (const auto& p : placesIn("t", 1, 6, "Toledo"))
        places.push_back(p);
    for (const auto& p : placesIn("d", 11, 12, "Madrid"))
        places.push_back(p);
    for (const auto& p : placesIn("e", 1, 10, "Madrid"))
        places.push_back(p);
    for (const auto& p : placesIn("u", 1, 4, "Toledo"))
        places.push_back(p);
    for (const auto& p : placesIn("e", 11, 13, "Madrid"))
        places.push_back(p);
    json drift = ids("d", 1, 10);
    for (const auto& id : ids("t", 1, 6))
        drift.push_back(id);
    for (const auto& id : ids("d", 11, 12))
        drift.push_back(id);
    json back = ids("e", 1, 10);
    for (const auto& id : ids("u", 1, 4))
        back.push_back(id);
    for (const auto& id : ids("e", 11, 13))
        back.push_back(id);
    const json data = onePage(places, json::array({{{"keyword", "deriva"}, {"results", drift}},
                                                   {{"keyword", "vuelta"}, {"results", back}}}));
    RunHome home(data, withoutReviews(), {QStringLiteral("deriva"), QStringLiteral("vuelta")});
    ASSERT_TRUE(home.ok());
    const BatchResult result = runInMadridAlone(home);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    EXPECT_EQ(result.linesStartingWith(QStringLiteral("search: ")),
              QStringList({QStringLiteral("search: deriva -> Madrid,Comunidad de Madrid"),
                           QStringLiteral("search: vuelta -> Madrid,Comunidad de Madrid")}));
    const auto counts = countByName(readProject(result.projectFolder()));
    int drifted = 0, returned = 0;
    for (const auto& [name, count] : counts) {
        EXPECT_EQ(count, 1);
        drifted += name.startsWith(QStringLiteral("Casa d ")) || name.startsWith(QStringLiteral("Casa t ")) ? 1 : 0;
        returned += name.startsWith(QStringLiteral("Casa e ")) || name.startsWith(QStringLiteral("Casa u ")) ? 1 : 0;
    }
    EXPECT_EQ(drifted, 15);  // ten in Madrid, then the fifth place in Toledo ends the search
    EXPECT_EQ(returned, 17); // four places elsewhere are not enough
}

TEST(Pages, ThePerLocalityLimitEndsEachSearch)
{
    STRconfig config = fullOptions();
    config.opiniones = 0;
    config.LimiteFichasXLocalidad = 4;
    RunHome home(twoByTwoData(), config, {QStringLiteral("tapas"), QStringLiteral("vinos")});
    ASSERT_TRUE(home.ok());
    const BatchResult result = home.run(false);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    const auto records = readProject(result.projectFolder());
    QStringList names;
    for (const auto& record : records)
        names << record.name;
    // Four stored places per search; duplicates do not count.
    EXPECT_EQ(names, QStringList({"Taberna Madrid 1", "Taberna Madrid 2", "Taberna Madrid 3", "Taberna Madrid 4",
                                  "Bodega Sevilla 1", "Bodega Sevilla 2", "Bodega Sevilla 3", "Bodega Sevilla 4",
                                  "Taberna Madrid 7", "Taberna Madrid 8", "Taberna Madrid 9", "Taberna Madrid 10",
                                  "Bodega Sevilla 5", "Bodega Sevilla 6", "Bodega Sevilla 7", "Bodega Sevilla 8"}));
}

// Drift counts rejected places too: five duplicates from another province after ten places
// in the searched one end the search.
TEST(Pages, RejectedPlacesCountTowardsTheDrift)
{
    const json places = joined({placesIn("d", 1, 12, "Madrid"), placesIn("t", 1, 5, "Toledo")});
    const json drift = joined({ids("d", 1, 10), ids("t", 1, 5), ids("d", 11, 12)});
    const json data = onePage(places, json::array({{{"keyword", "antes"}, {"results", ids("t", 1, 5)}},
                                                   {{"keyword", "deriva"}, {"results", drift}}}));
    RunHome home(data, withoutReviews(), {QStringLiteral("antes"), QStringLiteral("deriva")});
    ASSERT_TRUE(home.ok());
    const BatchResult result = runInMadridAlone(home);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    const auto counts = countByName(readProject(result.projectFolder()));
    EXPECT_EQ(counts.size(), 15u); // the five in Toledo first, then ten in Madrid
    EXPECT_EQ(counts.count(QStringLiteral("Casa d 11")), 0u);
    EXPECT_EQ(counts.count(QStringLiteral("Casa d 12")), 0u);
}

// The loading region is waited for up to 30 checks per list load: later pages' lists are
// loaded in full as well. One load takes about half of the 30 checks here.
TEST(Pages, EveryListLoadWaitsForTheLoadingRegion)
{
    json places = placesIn("l", 1, 30, "Madrid");
    json data = {{"switches", {{"pageSize", 10}, {"batch", 5}, {"settleMs", 0}, {"loadMs", 1400}}},
                 {"places", places},
                 {"searches", json::array({{{"keyword", "lista"}, {"results", ids("l", 1, 30)}}})}};
    STRconfig config = withoutReviews();
    config.loopUbicaciones = 0;
    RunHome home(data, config, {QStringLiteral("lista")});
    ASSERT_TRUE(home.ok());
    const BatchResult result = home.run(false, 240000, 0.1);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    EXPECT_EQ(readProject(result.projectFolder()).size(), 30u);
}

// A last page whose next button stays enabled once the run has enabled it ("inert": a click
// does nothing) ends the search without countdowns.
TEST(Pages, TheLastPageIsKnownWhereTheSiteLeavesItsNextButtonEnabled)
{
    RunHome home(twoByTwoData(), withoutReviews(), {QStringLiteral("tapas")}, {{"lastPageNext", "inert"}});
    ASSERT_TRUE(home.ok());
    const BatchResult result = home.run(false);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    EXPECT_EQ(readProject(result.projectFolder()).size(), 11u);
    EXPECT_FALSE(home.traceText().contains(QStringLiteral("Conexión a Google Maps errónea")));
    EXPECT_EQ(home.site().state()["counts"].value("nextAtEnd", 0), 0);
}

// A result page nobody recognises is no usable list: the browser starts again with clean cookies
// and the same search is repeated (it is set aside only after three such pages).
TEST(Pages, ABlankResultPageIsSearchedAgain)
{
    RunHome home(twoByTwoData(), withoutReviews(), {QStringLiteral("tapas")}, {{"blankPages", 1}});
    ASSERT_TRUE(home.ok());
    const BatchResult result = home.run(false);
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();
    EXPECT_EQ(home.site().state()["counts"].value("blankPage", 0), 1);
    EXPECT_EQ(readProject(result.projectFolder()).size(), 11u);
}
