#pragma once
// One browser (Qt WebEngine, offscreen) on the local map site, with the records, keys and
// ignore lists the place readers need. Shared by the tests of a suite: the browser starts
// once per executable.

#include "core/AppContext.h"
#include "core/FilterLists.h"
#include "browser/BrowserSession.h"
#include "project/files/DuplicateKeys.h"
#include "fixtures/mapsite/MapSiteFixture.h"
#include "search/SearchContext.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/TestFiles.h"
#include <QWidget>

#include <functional>
#include <memory>

namespace phv::testing {

// Article result item i of the list.
QString resultItem(int index);

class SearchHarness
{
public:
    SearchHarness();
    ~SearchHarness();

    // Writes `data` as the site's data file, starts the site and a browsing session whose
    // endpoints point at it. PLACEHARVEST_HOME is a temporary folder (`home`), which is also the
    // project folder.
    bool start(const nlohmann::json& data, std::string* error);

    // Enters the map site at the site's search for q in language hl (consent skipped) and
    // waits until the first result item is shown.
    bool openSearch(const std::string& q, const std::string& extraQuery = {}, const std::string& hl = "es");
    // Back from an open place to the list, waiting until result item `index` is shown again.
    bool backToList(int index);
    // Polls `condition` (pumping events) until it holds or `ms` pass.
    static bool waitFor(const std::function<bool()>& condition, int ms = 10000);
    // Runs a script in the page and returns its value.
    QString script(const QString& text);
    // Deletes the consent and preference cookies of the site's hosts.
    void clearCookies();

    // Settings for a full harvest: every option on, no filters, limit 0.
    void allOptionsOn();

    phv_test::TemporaryProgramHome home;
    phv::fixtures::MapSiteFixture* site = nullptr;
    AppContext app;
    DuplicateKeys keys;
    FilterLists filters;
    std::unique_ptr<QWidget> area;
    std::unique_ptr<phv::browser::BrowserSession> session;
    std::unique_ptr<phv::search::SearchContext> context;

private:
    std::unique_ptr<phv::fixtures::MapSiteFixture> m_site;
};

// A test suite whose tests share one harness, started once on the site data that
// `siteData` gives. Tests check `started` first.
template <nlohmann::json (*siteData)()>
class HarnessSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        harness = new SearchHarness;
        started = harness->start(siteData(), &startError);
    }
    static void TearDownTestSuite()
    {
        delete harness;
        harness = nullptr;
    }

    static inline SearchHarness* harness = nullptr;
    static inline bool started = false;
    static inline std::string startError;
};

} // namespace phv::testing
