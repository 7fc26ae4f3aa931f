// The local map site over plain HTTP: addresses, data rules, consent flow and switches.

#include "fixtures/mapsite/MapSiteFixture.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <regex>

using nlohmann::json;
using phv::fixtures::FixtureData;
using phv::fixtures::MapSiteFixture;
using phv::fixtures::MapSiteOptions;
using phv::fixtures::SearchOutcome;

namespace {

// Runs every test against its own site and reads the raw answers, so statuses, headers and page
// source are checked before any script has changed them.
class MapSiteHttp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(site.start(&error)) << error;
        client = std::make_unique<httplib::Client>("127.0.0.1", site.port());
        // The consent tests check the 302 and 303 answers and their Location headers, which
        // following them would hide.
        client->set_follow_location(false);
        client->set_url_encode(false); // the addresses below are encoded already
    }

    // Fetches an address and parses the body. Without an answer it records a failure and returns
    // null; a body that is not JSON gives a discarded value instead of an exception, so the
    // failure shows in the caller's checks.
    json getJson(const std::string& path)
    {
        auto res = client->Get(path.c_str());
        EXPECT_TRUE(res);
        if (!res)
            return json();
        EXPECT_EQ(res->status, 200) << path;
        return json::parse(res->body, nullptr, false);
    }

    // Cuts the origin off by length without comparing it, so url must be one that the site itself
    // built.
    std::string pathOf(const std::string& url) { return url.substr(site.origin().size()); }

    MapSiteFixture site;
    std::unique_ptr<httplib::Client> client;
};

TEST(MapSiteData, SearchRulesOfTheDefaultData)
{
    // No server is needed here: the data is loaded and searched directly.
    FixtureData data;
    std::string error;
    ASSERT_TRUE(data.loadFile(MapSiteOptions::defaultDataFile(), &error)) << error;

    struct Case
    {
        const char* q;
        const char* near;
        SearchOutcome::Kind kind;
        std::size_t count;
    };
    // The count is the whole result before it is cut into pages: the 28 of the first row are later
    // served as 20 and 8.
    const Case cases[] = {
        {"tapas", "", SearchOutcome::Kind::List, 28}, // explicit list with repeats
        {"restaurantes en Sevilla,Andalucía", "Sevilla+Andalucía+España", SearchOutcome::Kind::List, 2},
        {"RESTAURANTES en MADRID", "", SearchOutcome::Kind::List, 28}, // case and accents do not matter
        {"\"Café Niño\"", "", SearchOutcome::Kind::Place, 1},          // a place's name opens that place
        {"Calle de Toledo, 12, 28005 Madrid", "", SearchOutcome::Kind::Place, 1},
        {"hoteles en Sevilla", "", SearchOutcome::Kind::List, 2},
        {"zapaterías inexistentes", "", SearchOutcome::Kind::Empty, 0},
        {"restaurantes sin filtros", "", SearchOutcome::Kind::Empty, 0},
    };
    for (const Case& c : cases) {
        SearchOutcome outcome = data.search(c.q, c.near);
        // The casts make a failed check print the kinds as plain numbers.
        EXPECT_EQ(int(outcome.kind), int(c.kind)) << c.q;
        EXPECT_EQ(outcome.places.size(), c.count) << c.q;
    }
    SearchOutcome tapas = data.search("tapas", "");
    EXPECT_EQ(tapas.places[1]->name, tapas.places[2]->name); // same name, other address
    EXPECT_NE(tapas.places[1]->address, tapas.places[2]->address);
    EXPECT_EQ(tapas.places[2]->address, tapas.places[3]->address); // same name and address, two ids
    // With 20 results to a page, index 20 opens the second page, where the HTTP test finds the
    // same id.
    EXPECT_EQ(tapas.places[20]->id, "m04");                        // repeated on the second page
    // overrides holds the switches that a search entry sets for itself; the browser test sees this
    // one as the button that clears the filters.
    EXPECT_EQ(data.search("restaurantes sin filtros", "").overrides.value("noResults", ""), "filters");
    // Letters become lower case and lose their accents, punctuation turns into spaces and runs of
    // spaces shrink to one: "ÑÚÇ+x" gives "nuc x".
    EXPECT_EQ(FixtureData::normalise("L'Àncora  d'en Pep, ÑÚÇ+x"), "l ancora d en pep nuc x");
}

TEST(MapSiteData, HoursLabelStartsWithTheGivenDay)
{
    FixtureData data;
    ASSERT_TRUE(data.loadFile(MapSiteOptions::defaultDataFile()));
    const auto* week = data.place("m01");
    // Index 2 is Wednesday, so the week counts from Monday as 0.
    const std::string wednesday = week->hoursAriaLabel(2);
    EXPECT_EQ(wednesday.rfind("miércoles, de 13:00 a 23:30; jueves,", 0), 0u) << wednesday;
    // The label wraps round the week: begun on Wednesday, it ends with Tuesday, and the first full
    // stop comes after that last day.
    EXPECT_NE(wednesday.find("; martes, de 13:00 a 16:00 y de 20:00 a 23:30. Ocultar"), std::string::npos);
    // Index 7 wraps to 0, so adding days to an index needs no modulo by the caller.
    EXPECT_EQ(week->hoursAriaLabel(7), week->hoursAriaLabel(0));
    // A place that is always open gets one phrase without day names, so code that cuts at the
    // first full stop must cope with there being none. A place without hours gives an empty label.
    EXPECT_EQ(data.place("m06")->hoursAriaLabel(3), "Abierto las 24 horas"); // no "." at all
    EXPECT_EQ(data.place("s01")->hoursAriaLabel(3), "");
}

TEST(MapSiteData, GeneratorIsDeterministicAndScales)
{
    // The first two sets share a seed and must match; the third differs in its seed alone.
    FixtureData a;
    FixtureData b;
    FixtureData c;
    phv::fixtures::GenerateOptions options;
    options.count = 3000;
    options.seed = 7;
    a.generate(options);
    b.generate(options);
    options.seed = 8;
    c.generate(options);
    ASSERT_EQ(a.places().size(), 3000u);
    // The results are gathered in two flags, so a mismatch gives one failure instead of thousands.
    bool allEqual = true;
    bool anyDifferent = false;
    // All three sets were generated with the same count, so i is a valid index in each of them.
    for (std::size_t i = 0; i < a.places().size(); ++i) {
        allEqual = allEqual && a.places()[i].name == b.places()[i].name && a.places()[i].lat == b.places()[i].lat &&
                   a.places()[i].hexId == b.places()[i].hexId;
        // One differing name is enough, since two seeds may still give the same name at some
        // positions.
        anyDifferent = anyDifferent || a.places()[i].name != c.places()[i].name;
    }
    EXPECT_TRUE(allEqual);
    EXPECT_TRUE(anyDifferent);
    // The bare word matches every generated place, and naming a town narrows the result. The
    // bounds are loose because the split between towns depends on the seed.
    EXPECT_EQ(a.search("restaurante", "").places.size(), 3000u);
    EXPECT_GT(a.search("restaurante en Sevilla", "").places.size(), 100u);
    EXPECT_LT(a.search("restaurante en Sevilla", "").places.size(), 3000u);
    const auto reviews = a.reviewsOf(a.places()[0]);
    // The count stated for a place must equal the number of reviews that are really produced for
    // it.
    EXPECT_EQ(int(reviews.size()), a.places()[0].reviewCount);
}

TEST(MapSiteData, RejectsMalformedData)
{
    // One fault each: no id, a repeated id, an unknown coords value, a search naming an id that
    // does not exist, a rating of the wrong type, and a top level that is no object.
    const char* bad[] = {
        R"({"places":[{"name":"no id"}]})",
        R"({"places":[{"id":"a"},{"id":"a"}]})",
        R"({"places":[{"id":"a","coords":"sideways"}]})",
        R"({"places":[{"id":"a"}],"searches":[{"q":"x","results":["b"]}]})",
        R"({"places":[{"id":"a","rating":[1]}]})",
        R"([1,2])",
    };
    for (const char* text : bad) {
        FixtureData data;
        std::string error;
        EXPECT_FALSE(data.loadJson(json::parse(text), &error)) << text;
        // A refusal must come with its reason, not just with false.
        EXPECT_FALSE(error.empty()) << text;
    }
    MapSiteOptions options;
    options.dataFile = "/nonexistent/places.json";
    // The constructor takes the bad path without complaint; the file is read at start(), which
    // reports the failure through error.
    MapSiteFixture broken(options);
    std::string error;
    EXPECT_FALSE(broken.start(&error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST_F(MapSiteHttp, SearchAddressesServeTheLoadingShell)
{
    // The second address has spaces, accents and plus signs in its extra place, so it also tests
    // the encoding done by searchUrl: the client sends it unchanged.
    for (const std::string& url :
         {site.searchUrl("es", "tapas"),
          site.searchUrl("en", "restaurantes en Madrid,Comunidad de Madrid", "Madrid+Comunidad de Madrid+España")}) {
        auto res = client->Get(pathOf(url).c_str());
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << url;
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store"); // answers follow the switches
        const std::string& html = res->body;
        // These markers are in the plain answer, so they are on the page before any script runs;
        // the browser test sees them disappear again.
        EXPECT_NE(html.find("class=\"searchbox searchbox-shadow noprint clear-button-shown loading show-loading\""),
                  std::string::npos);
        EXPECT_NE(html.find("id=\"pane__loading-pane-div\""), std::string::npos);
        EXPECT_NE(html.find("id=\"loading-pane-div\""), std::string::npos);
        EXPECT_NE(html.find("<div class=\"id-content-container\"><div id=\"pane\">"), std::string::npos);
        EXPECT_NE(html.find("id=\"searchbox-searchbutton\""), std::string::npos);
        EXPECT_NE(html.find("id=\"widget-zoom-out\""), std::string::npos);
        EXPECT_NE(html.find("/maps/_/app.js"), std::string::npos);
    }
    auto form2 = client->Get((pathOf(site.searchUrl("es", "tapas")) + "&fx_searchboxForm=2").c_str());
    ASSERT_TRUE(form2);
    // This form has id-searchbox between the other class names, so a locator that looks for the
    // first form's class text does not match it.
    EXPECT_NE(
        form2->body.find("searchbox searchbox-shadow id-searchbox noprint clear-button-shown loading show-loading"),
        std::string::npos);
    auto script = client->Get("/maps/_/app.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_NE(script->body.find("paginationSection.nextPage"), std::string::npos);
    EXPECT_EQ(client->Get("/maps/_/missing.js")->status, 404);
}

TEST_F(MapSiteHttp, ResultPagesSliceTheSearchAndCarryThePlaceIds)
{
    const std::string base = "/maps/api/search?hl=es&force=tt&q=tapas";
    json page1 = getJson(base + "&page=1");
    json page2 = getJson(base + "&page=2");
    EXPECT_EQ(page1["kind"], "list");
    // Pages count from 1, and 28 results at 20 to a page make two: 1 to 20 and 21 to 28, the last
    // with 8 entries.
    EXPECT_EQ(page1["pageCount"], 2);
    EXPECT_EQ(page1["start"], 1);
    EXPECT_EQ(page1["end"], 20);
    EXPECT_EQ(page2["start"], 21);
    EXPECT_EQ(page2["end"], 28);
    EXPECT_EQ(page2["places"].size(), 8u);
    EXPECT_EQ(page1["switches"]["batch"], 5); // the search entry's own switch
    EXPECT_EQ(page2["places"][0]["id"], "m04");

    // Place ids in the page source: coordinates follow the id for "url" and "after" places.
    const std::string source = page1["source"];
    const auto* data = &site.data();
    for (const char* id : {"m01", "m03"}) {
        const auto* p = data->place(id);
        ASSERT_NE(p, nullptr);
        if (std::string(id) == "m03")
            continue; // not on this search
        // Latitude and longitude follow the id at once, joined as text, so they must appear
        // exactly as the data holds them.
        EXPECT_NE(source.find(p->hexId + "!5\"," + p->lat + "," + p->lng + "]"), std::string::npos) << id;
    }
    json cafe = getJson("/maps/api/search?hl=es&q=restaurantes&page=1");
    std::string all = cafe["source"];
    const auto* after = data->place("m03");
    const auto* before = data->place("m02");
    // In the list source the "after" place has its coordinates behind its id, while the "before"
    // place has a bare id closed by a bracket.
    EXPECT_NE(all.find(after->hexId + "!5\"," + after->lat + "," + after->lng + "]"), std::string::npos);
    EXPECT_NE(all.find(before->hexId + "!5\"]"), std::string::npos);
    // A "before" place shows its coordinates ahead of its id in its own pane.
    const std::string tail = "[null,null,40.4225,-3.6772],\"" + before->hexId + "!5\"]";
    // Without this flag the test would pass if the place were not on the page, as the loop would
    // then check nothing.
    bool seen = false;
    for (const auto& p : cafe["places"]) {
        if (p["id"] != "m02")
            continue;
        const std::string detail = p["detailSource"];
        // substr counts back from the end, so the text must be longer than the tail; the tail has
        // to be the very last thing in the source.
        ASSERT_GE(detail.size(), tail.size() + 20);
        EXPECT_EQ(detail.substr(detail.size() - tail.size()), tail);
        seen = true;
    }
    EXPECT_TRUE(seen);

    // The query is encoded by hand here: percent codes for the UTF-8 bytes of the accented letters
    // and a plus for the space.
    json empty = getJson("/maps/api/search?hl=es&q=zapater%C3%ADas+raras");
    EXPECT_EQ(empty["kind"], "empty");
    json single = getJson("/maps/api/search?hl=es&q=Caf%C3%A9+Ni%C3%B1o");
    EXPECT_EQ(single["kind"], "place");
}

TEST_F(MapSiteHttp, PlaceAddressesHoldCoordinatesOrTheBareId)
{
    const std::string withCoords = site.placeUrl("m01");
    EXPECT_NE(withCoords.find("!3d40.4118221!4d-3.7087631!16s"), std::string::npos) << withCoords;
    // The pattern wants a decimal point in both numbers and then "?", "!" or the end of the
    // address; here "!16s" follows.
    EXPECT_TRUE(std::regex_search(withCoords, std::regex("!3d-?[0-9]*\\.[0-9]*!4d-?[0-9]*\\.[0-9]*(\\?|!|$)")));
    // The addresses of these places carry only the id, so their coordinates have to come from the
    // page source.
    for (const char* id : {"m02", "m03", "m07"}) {
        const std::string url = site.placeUrl(id);
        EXPECT_EQ(url.find("!3d"), std::string::npos) << url;
        std::smatch match;
        ASSERT_TRUE(std::regex_search(url, match, std::regex("(0x)(.*)!5"))) << url;
        // The second group starts after "0x" and runs up to "!5", so the prefix is put back before
        // comparing.
        EXPECT_EQ("0x" + match[2].str(), site.data().place(id)->hexId);
    }
    auto res = client->Get(pathOf(site.placeUrl("m03")).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The shell hands the id to the page's script, and the next request uses the same key to fetch
    // the place without a query.
    EXPECT_NE(res->body.find("\"placeHex\":\"" + site.data().place("m03")->hexId + "\""), std::string::npos);
    json viaHex = getJson("/maps/api/search?placeHex=" + site.data().place("m03")->hexId);
    EXPECT_EQ(viaHex["kind"], "place");
    EXPECT_EQ(viaHex["places"][0]["name"], "Café Niño");
}

TEST_F(MapSiteHttp, ReviewsComeInBatchesWithMarkupKept)
{
    // Offsets count from 0, and total is the number of all reviews whatever the batch size.
    json first = getJson("/maps/api/reviews?id=m01&offset=0&count=3");
    EXPECT_EQ(first["total"], 7);
    ASSERT_EQ(first["reviews"].size(), 3u);
    // Review text travels unescaped inside the JSON, so showing it as text is left to the page.
    EXPECT_EQ(first["reviews"][1]["text"], "Good food & service; prices < expected.");
    // Asking for more than is left gives just the rest: from offset 3 of 7 that is four reviews.
    // Index 1 of this batch is offset 4, the fifth review.
    json rest = getJson("/maps/api/reviews?id=m01&offset=3&count=10");
    ASSERT_EQ(rest["reviews"].size(), 4u);
    EXPECT_NE(rest["reviews"][1]["text"].get<std::string>().find("<b>y</b>"), std::string::npos);
    // The same rule at the end of a longer list: 48 reviews from offset 40 leave 8.
    json generated = getJson("/maps/api/reviews?id=m02&offset=40&count=10");
    EXPECT_EQ(generated["total"], 48);
    EXPECT_EQ(generated["reviews"].size(), 8u);
    EXPECT_EQ(client->Get("/maps/api/reviews?id=nope")->status, 404);
}

TEST_F(MapSiteHttp, ConsentFormsPostToTheConsentHostAndSetCookies)
{
    const std::string host = site.consentHost();
    EXPECT_EQ(host, "consent.localhost:" + std::to_string(site.port()));
    struct Case
    {
        int variant;
        const char* formMarker;
    };
    // Variants 3 and 4 differ in the address they post to; 6 and 7 are told apart by a button and
    // its value.
    const Case cases[] = {
        {3, "/accept\" method=\"post\""},
        {4, "/save\" method=\"post\""},
        {6, "<button name=\"set\" value=\"REJECT\">"},
        {7, "<button name=\"set\" value=\"OPTIONS\">"},
    };
    for (const Case& c : cases) {
        // Clears what the round before recorded, so each variant can expect exactly one post and
        // one consent page shown.
        site.resetState();
        site.setSwitch("consent", c.variant);
        const std::string search = pathOf(site.searchUrl("es", "tapas"));
        auto first = client->Get(search.c_str());
        ASSERT_TRUE(first);
        // A visit without the consent cookie is sent to the consent host, with the wanted address
        // passed along as continue.
        ASSERT_EQ(first->status, 302) << c.variant;
        const std::string location = first->get_header_value("Location");
        ASSERT_EQ(location.rfind("http://" + host + "/ml?continue=", 0), 0u) << location;

        // The client hands Location back decoded, so the consent page address is rebuilt here.
        auto page = client->Get(
            ("/ml?v=" + std::to_string(c.variant) + "&continue=" + phv::fixtures::urlEncode(site.origin() + search))
                .c_str());
        ASSERT_TRUE(page);
        ASSERT_EQ(page->status, 200) << location;
        EXPECT_NE(page->body.find("<form action=\"http://" + host), std::string::npos);
        EXPECT_NE(page->body.find(c.formMarker), std::string::npos) << c.variant;
        // Both sides are truth values: the submit type must be present for variants 3 and 4 and
        // absent for the others.
        EXPECT_EQ(page->body.find("type=\"submit\"") != std::string::npos, c.variant == 3 || c.variant == 4);

        const std::string continueUrl = site.origin() + search;
        auto posted = client->Post(c.variant == 3 ? "/accept" : "/save", {{"Host", host}},
                                   "continue=" + phv::fixtures::urlEncode(continueUrl) +
                                       "&v=" + std::to_string(c.variant) + "&set=YES",
                                   "application/x-www-form-urlencoded");
        ASSERT_TRUE(posted);
        // A 303 makes a browser follow with GET, so the form is not posted again to the next
        // address.
        ASSERT_EQ(posted->status, 303);
        const std::string apply = posted->get_header_value("Location");
        // Cookies belong to the host that sets them, so the consent host sends the browser back to
        // the map site, which sets them itself.
        ASSERT_EQ(
            apply.rfind(site.origin() + "/__consent/apply?v=" + std::to_string(c.variant) + "&choice=YES&continue=", 0),
            0u)
            << apply;

        auto applied = client->Get(("/__consent/apply?v=" + std::to_string(c.variant) +
                                    "&choice=YES&continue=" + phv::fixtures::urlEncode(search))
                                       .c_str());
        ASSERT_TRUE(applied);
        EXPECT_EQ(applied->status, 302);
        EXPECT_EQ(applied->get_header_value("Location"), search);
        std::string cookies;
        // Five characters of each cookie are enough to check names and order without tying the
        // test to the full values: "CONSENT=..." becomes "CONSE".
        for (std::size_t i = 0; i < applied->get_header_value_count("Set-Cookie"); ++i)
            cookies += applied->get_header_value("Set-Cookie", i).substr(0, 5) + ",";
        EXPECT_EQ(cookies, "CONSE,NID=5,OGPC=,OTZ=7,");

        // With the cookie in hand the same search is served at once, although the consent switch
        // is still on.
        auto again = client->Get(search.c_str(), {{"Cookie", "CONSENT=YES+fx." + std::to_string(c.variant)}});
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 200);

        json state = site.state();
        ASSERT_EQ(state["consentPosts"].size(), 1u);
        EXPECT_EQ(state["consentPosts"][0]["variant"], c.variant);
        EXPECT_EQ(state["consentPosts"][0]["host"], host);
        EXPECT_EQ(state["consentShown"], json::array({c.variant}));
        EXPECT_EQ(state["cookiesSet"].size(), 4u);
    }
}

TEST(MapSiteConsent, ConsentHostMayBeTheLoopbackAddress)
{
    MapSiteOptions options;
    // The port is not known until the site has started, so the placeholder is filled in then.
    options.consentHost = "127.0.0.1:{port}";
    options.switches = {{"consent", 4}};
    MapSiteFixture site(options);
    ASSERT_TRUE(site.start());
    const std::string host = "127.0.0.1:" + std::to_string(site.port());
    EXPECT_EQ(site.consentHost(), host);
    httplib::Client client("127.0.0.1", site.port());
    auto res = client.Get("/maps?hl=es&force=tt&q=tapas");
    ASSERT_TRUE(res);
    // Site and consent host now share one address, so only the path /ml shows that the visit was
    // diverted.
    EXPECT_EQ(res->get_header_value("Location").rfind("http://" + host + "/ml?", 0), 0u);
    auto page = client.Get("/ml?v=4&continue=%2Fmaps");
    EXPECT_NE(page->body.find("<form action=\"http://" + host + "/save\""), std::string::npos);
}

TEST_F(MapSiteHttp, InPageConsentVariantsAndSafeRedirects)
{
    const std::pair<int, const char*> cases[] = {
        {1, "<button class=\"widget-consent-button-later ripple-container\""},
        {2, "<button id=\"introAgreeButton\""},
        {5, "<div id=\"introAgreeButton\" role=\"button\""},
    };
    for (const auto& [variant, marker] : cases) {
        // These variants put their button into the map page itself, so the answer is 200 and not a
        // redirect.
        auto res =
            client->Get((pathOf(site.searchUrl("es", "tapas")) + "&fx_consent=" + std::to_string(variant)).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_NE(res->body.find(marker), std::string::npos) << variant;
        // The cookie is found behind another one, and a value that merely begins with YES is
        // enough to leave the button out.
        auto withCookie =
            client->Get((pathOf(site.searchUrl("es", "tapas")) + "&fx_consent=" + std::to_string(variant)).c_str(),
                        {{"Cookie", "NID=1; CONSENT=YES+x"}});
        EXPECT_EQ(withCookie->body.find(marker), std::string::npos) << variant;
    }
    // The in-page choice skips the consent host and goes straight to the apply address, yet it is
    // recorded among the same posts.
    auto in = client->Get("/__consent/apply?inpage=1&v=2&choice=agree&continue=%2Fmaps%3Fq%3Dtapas");
    EXPECT_EQ(in->get_header_value("Location"), "/maps?q=tapas");
    EXPECT_EQ(site.state()["consentPosts"][0]["choice"], "agree");
    // A target must be a path on this site. An absolute address, one that starts with two slashes
    // and a script address each lead to /maps instead.
    for (const char* evil : {"http%3A%2F%2Fevil.example%2F", "%2F%2Fevil.example%2F", "javascript%3Aalert(1)"}) {
        auto res = client->Get((std::string("/__consent/apply?v=4&continue=") + evil).c_str());
        EXPECT_EQ(res->get_header_value("Location"), "/maps") << evil;
    }
}

TEST_F(MapSiteHttp, FaultSwitchesAndControlApi)
{
    const std::string next = "/maps/api/search?hl=es&q=tapas&page=2&nav=next";
    // The switch counts down: two turns are refused and the third delivers page 2.
    site.setSwitch("stuckNext", 2);
    EXPECT_EQ(getJson(next)["stuck"], true);
    EXPECT_EQ(getJson(next)["stuck"], true);
    EXPECT_EQ(getJson(next)["page"], 2);
    EXPECT_EQ(getJson("/maps/api/search?hl=es&q=tapas&page=1&nav=previous")["page"], 1);

    auto posted = client->Post("/__fixture/config", R"({"stuckNext":-1,"pageSize":10})", "application/json");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 200);
    // A negative value never runs out, so the turns go on being refused.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(getJson(next)["stuck"], true);
    // This request has no nav=next and is therefore not refused; with 10 to a page the third
    // begins at 2 * 10 + 1 = 21.
    EXPECT_EQ(getJson("/maps/api/search?hl=es&q=tapas&page=3")["start"], 21);
    // An unknown switch name is an error and is not ignored, so a misspelt switch shows up at
    // once; a body that is no object is refused too.
    EXPECT_EQ(client->Post("/__fixture/config", R"({"noSuchSwitch":1})", "application/json")->status, 400);
    EXPECT_EQ(client->Post("/__fixture/config", "[1]", "application/json")->status, 400);
    EXPECT_EQ(getJson("/__fixture/config")["pageSize"], 10);
    EXPECT_EQ(getJson("/maps/api/search?hl=es&q=tapas&fx_pageSize=25")["end"], 25); // per-address override

    site.resetSwitches();
    site.setSwitch("responseDelayMs", 300);
    auto started = std::chrono::steady_clock::now();
    getJson("/maps/api/search?hl=es&q=tapas");
    // The bound lies 10 ms below the delay, so a slightly early timer does not fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(290));
    // The delay would otherwise slow down each search that follows.
    site.resetSwitches();

    site.resetState();
    ASSERT_EQ(client->Post("/__fixture/event", R"({"type":"openPlace","id":"m01"})", "application/json")->status, 200);
    // An event without a type is refused, so the counts below hold the first event alone.
    EXPECT_EQ(client->Post("/__fixture/event", R"({"id":"m01"})", "application/json")->status, 400);
    json state = getJson("/__fixture/state");
    EXPECT_EQ(state["placesOpened"], json::array({"m01"}));
    EXPECT_EQ(state["counts"]["openPlace"], 1);
    ASSERT_EQ(client->Post("/__fixture/reset", "", "application/json")->status, 200);
    EXPECT_TRUE(site.state()["placesOpened"].empty());

    json endpoints = json::parse(site.endpointsJson());
    // The map site is given with its scheme, the two hosts as bare name and port.
    EXPECT_EQ(endpoints["mapSite"], site.origin());
    EXPECT_EQ(endpoints["consentHost"], site.consentHost());
    EXPECT_EQ(endpoints["mainWebHost"], "127.0.0.1:" + std::to_string(site.port()));
    auto image = client->Get("/images/m01.png");
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
}

TEST(MapSiteLifecycle, GeneratedPlacesAreServedInPages)
{
    MapSiteOptions options;
    // With no data file named, the site generates its places from the options below.
    options.dataFile.clear();
    options.generate.count = 2500;
    options.generate.seed = 11;
    MapSiteFixture site(options);
    ASSERT_TRUE(site.start());
    ASSERT_EQ(site.data().places().size(), 2500u);
    httplib::Client client("127.0.0.1", site.port());
    // 2500 places at 20 to a page fill exactly 125 pages, so the last one is full and starts at
    // 124 * 20 + 1 = 2481.
    auto res = client.Get("/maps/api/search?hl=es&q=restaurante&page=125");
    ASSERT_TRUE(res);
    json last = json::parse(res->body);
    EXPECT_EQ(last["pageCount"], 125);
    EXPECT_EQ(last["start"], 2481);
    EXPECT_EQ(last["places"].size(), 20u);
    // Generated ids join the seed to a number counted from 1, so the last place ends in the count
    // itself.
    EXPECT_EQ(last["places"][19]["id"], "g11-2500");
    // A query for one place's name could open that place directly; with this switch the answer is
    // a list.
    site.setSwitch("singleAsList", true);
    const std::string name = phv::fixtures::urlEncode(site.data().places()[0].name);
    EXPECT_EQ(json::parse(client.Get(("/maps/api/search?q=" + name).c_str())->body)["kind"], "list");
}

TEST(MapSiteLifecycle, StartsOnFreePortsAndStops)
{
    MapSiteFixture a;
    MapSiteFixture b;
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    // Both sites run at the same time, so each must have found a port of its own.
    EXPECT_NE(a.port(), b.port());
    b.stop();
    EXPECT_FALSE(b.isRunning());
    std::string error;
    // A fixture that has been stopped cannot be started again; it refuses and gives a reason.
    EXPECT_FALSE(b.start(&error));
    EXPECT_FALSE(error.empty());
    httplib::Client client("127.0.0.1", a.port());
    auto res = client.Get("/__fixture/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    a.stop();
    // port() still returns the old number after the stop, which lets the test knock on the closed
    // port; the short timeouts keep that failure quick.
    httplib::Client gone("127.0.0.1", a.port());
    gone.set_connection_timeout(1);
    gone.set_read_timeout(1);
    EXPECT_FALSE(gone.Get("/__fixture/health"));
}

} // namespace
