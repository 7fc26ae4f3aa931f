/*
 * Checks how a keyword and a place become a search address, and when results have strayed from the
 * searched locality. buildSearchAddress returns the place text, query, near text and address
 * together with two drift flags, so most cases compare whole strings. Keyword lines and typed
 * addresses are tested as plain text conversions. The last test feeds names one by one to
 * LocalityDrift, whose answer depends on what it saw before.
 */
#include "search/SearchAddress.h"

#include <gtest/gtest.h>

#include <QUrl>

using namespace phv::search;

namespace {
const QString base = "http://maps.test/maps?hl=es&force=tt";
// A province equal to this text means that no locality is used; the address then gets the keyword
// alone, without connector or near text.
const QString emptyMarker = "-ListaVacia-";
// Only the part of the name before the slash reaches the expected addresses.
const LocalityEntry getafe{"Getafe / Xetafe", "Madrid", "Comunidad de Madrid", 180000, "Spain"};
} // namespace

TEST(SearchAddress, KeywordAloneWhenNoLocalitiesAreUsed)
{
    LocalityEntry alone;
    alone.province = emptyMarker;
    const SearchAddress a = buildSearchAddress(base, "en", "bar de tapas", alone, {}, emptyMarker);
    EXPECT_EQ(a.address, base + "&q=bar%20de%20tapas");
    EXPECT_TRUE(a.nearText.isEmpty());
    EXPECT_FALSE(a.address.contains("&near="));
}

TEST(SearchAddress, QueryAndNearTextForEachLocationLevel)
{
    struct Case
    {
        QueryOptions options;
        QString connector;
        QString placeText, query, address;
        bool localityDrift;
    };
    // The first flag adds the locality and arms its drift check. The country enters the query when
    // both other flags are set, but not with the third alone, while near holds it in every row.
    // The space after a comma is dropped, so "Getafe, Madrid" becomes "Getafe,Madrid"; an empty
    // connector leaves two spaces, hence %20%20.
    const Case cases[] = {
        {{false, false, false}, "en", "Madrid,Comunidad de Madrid", "bar en Madrid,Comunidad de Madrid",
         base + "&q=bar%20en%20Madrid,Comunidad%20de%20Madrid&near=Madrid+Comunidad%20de%20Madrid+Spain", false},
        {{true, false, false}, "en", "Getafe, Madrid,Comunidad de Madrid", "bar en Getafe,Madrid,Comunidad de Madrid",
         base + "&q=bar%20en%20Getafe,Madrid,Comunidad%20de%20Madrid&near=Getafe+Comunidad%20de%20Madrid+Spain", true},
        {{false, true, true}, "en", "Madrid,Comunidad de Madrid, Spain", "bar en Madrid,Comunidad de Madrid,Spain",
         base + "&q=bar%20en%20Madrid,Comunidad%20de%20Madrid,Spain&near=Madrid+Comunidad%20de%20Madrid+Spain", false},
        {{false, false, true}, "", "Madrid,Comunidad de Madrid", "bar  Madrid,Comunidad de Madrid",
         base + "&q=bar%20%20Madrid,Comunidad%20de%20Madrid&near=Madrid+Comunidad%20de%20Madrid+Spain", false},
    };
    for (const Case& c : cases) {
        const SearchAddress a = buildSearchAddress(base, c.connector, "bar", getafe, c.options, emptyMarker);
        EXPECT_EQ(a.placeText, c.placeText);
        EXPECT_EQ(a.query, c.query);
        EXPECT_EQ(a.address, c.address);
        EXPECT_EQ(a.localityDriftArmed, c.localityDrift);
        EXPECT_TRUE(a.provinceDriftArmed);
    }
}

TEST(SearchAddress, ReservedCharactersInAKeywordStayInsideTheQuery)
{
    LocalityEntry alone;
    alone.province = emptyMarker;
    // Unencoded, & would end the q value and # would start the fragment; + and % are encoded as
    // well.
    EXPECT_EQ(buildSearchAddress(base, "en", "Tapas & Vino #1 +50%", alone, {}, emptyMarker).address,
              base + "&q=Tapas%20%26%20Vino%20%231%20%2B50%25");
    const SearchAddress accents = buildSearchAddress(base, "en", QString::fromUtf8("café"), getafe, {}, emptyMarker);
    EXPECT_TRUE(accents.address.startsWith(base + "&q=caf%C3%A9%20en%20")) << accents.address.toStdString();
}

TEST(SearchAddress, KeywordLines)
{
    // A separate word E puts the trimmed keyword in double quotes; an e inside a word, as in bare,
    // does not.
    EXPECT_EQ(keywordForSearch("  Bar E Grill "), "\"Bar E Grill\"");
    EXPECT_EQ(keywordForSearch("bare grill"), "bare grill");
    EXPECT_EQ(keywordForSearch("Caf&eacute; &amp; t&#233;"), QString::fromUtf8("Café & té"));
    EXPECT_TRUE(isUrlKeyword("HTTPS://maps.test/x"));
    EXPECT_FALSE(isUrlKeyword("http://maps.test/x"));
    EXPECT_EQ(placeName(" Getafe / Xetafe "), "Getafe");
    EXPECT_EQ(baseAddress("http://maps.test", "de"), "http://maps.test/maps?hl=de&force=tt");
}

// A keyword address is taken as an address bar takes it; the result must pass the browser
// host's strict parsing, and an address nothing can open gives the empty text.
TEST(SearchAddress, KeywordAddressesAsTheAddressBarTakesThem)
{
    // A % that begins a valid escape such as %C3 is kept, while the lone one in "100% natural"
    // becomes %25.
    const struct
    {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"https://127.0.0.1:8443/maps?hl=es&q=casa lucio", "https://127.0.0.1:8443/maps?hl=es&q=casa%20lucio"},
        {" https://h.test/maps?q=a|b ", "https://h.test/maps?q=a%7Cb"},
        {"https://h.test/maps?q=100% natural", "https://h.test/maps?q=100%25%20natural"},
        {"https://h.test/maps?q=caf%C3%A9%20bar", "https://h.test/maps?q=caf%C3%A9%20bar"},
        {"https://h.test/maps/place/Caf\xc3\xa9 Ni\xc3\xb1o", "https://h.test/maps/place/Caf%C3%A9%20Ni%C3%B1o"},
        {"HTTPS://H.test/a b#x y", "https://h.test/a%20b#x%20y"},
        {"https://", ""},
        {"https://bad host/maps", ""},
        {"https:///maps?q=x", ""},
    };
    for (const auto& c : cases) {
        const QString form = addressBarForm(QString::fromUtf8(c.typed));
        EXPECT_EQ(form.toStdString(), c.expected) << c.typed;
        if (!form.isEmpty()) {
            EXPECT_TRUE(QUrl(form, QUrl::StrictMode).isValid()) << c.typed;
        }
    }
}

#include "search/LocalityDrift.h"

TEST(LocalityDrift, TenEqualPlacesFixTheNameAndFiveStrayPlacesEndTheSearch)
{
    // The ten spellings differ in case, accent and trailing space yet count as one name. The
    // strays also differ from each other, so they need not agree to be counted.
    auto run = [](int strays) {
        LocalityDrift drift(true);
        for (int i = 0; i < 10; ++i)
            EXPECT_FALSE(drift.observe(i % 2 ? QString::fromUtf8("Móstoles") : QString("mostoles ")));
        bool ended = false;
        for (int i = 0; i < strays; ++i)
            ended = drift.observe(QString("Getafe %1").arg(i)) || ended;
        return ended;
    };
    EXPECT_TRUE(run(5));
    EXPECT_FALSE(run(4));

    LocalityDrift interrupted(true);
    for (int i = 0; i < 10; ++i)
        interrupted.observe("A");
    // Four misses, an empty name, then a fifth miss: without the reset that last call would end
    // the search.
    for (int i = 0; i < 4; ++i)
        interrupted.observe("B");
    interrupted.observe("");
    EXPECT_FALSE(interrupted.observe("B")) << "an empty locality resets the misses";

    // Ten strays are twice what ends an armed search, yet an unarmed one goes on.
    LocalityDrift unarmed(false);
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(unarmed.observe(i < 10 ? "A" : "B"));
}
