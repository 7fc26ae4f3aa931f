// A run with e-mail harvesting on: the places' websites are pages of a small local site, the
// real crawler reads them and the workbook holds the addresses it found.
#include "RunData.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <thread>

using namespace phv::runtest;
using nlohmann::json;

// The local server gives each place a home page with one address and a contact page with another.
// The places' websites are pointed at it before the run, and each row must then hold both
// addresses of its own place.
TEST(EmailRun, TheWorkbookHoldsTheAddressesFoundOnThePlacesWebsites)
{
    httplib::Server web;
    // The captured id goes into the address and the link. This page names only reservas@, so info@
    // can be found only by following the link to the contact page.
    web.Get(R"(/s/(\w+)/)", [](const httplib::Request& request, httplib::Response& response) {
        const std::string id = request.matches[1];
        response.set_content("<html><body><h1>" + id + "</h1><p>Reservas: reservas@" + id + ".example</p><a href='/s/" +
                                 id + "/contacto'>Contacto</a></body></html>",
                             "text/html");
    });
    web.Get(R"(/s/(\w+)/contacto)", [](const httplib::Request& request, httplib::Response& response) {
        const std::string id = request.matches[1];
        // The @ is written as the character reference &#64;, so the address appears only if the
        // reference is decoded.
        response.set_content("<p>Escríbenos a info&#64;" + id + ".example</p>", "text/html");
    });
    const int port = web.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // listen_after_bind() blocks until stop() is called, so it needs a thread of its own. The port
    // is bound before that because the websites below contain its number.
    std::thread serving([&web] { web.listen_after_bind(); });

    json data = twoByTwoData();
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/s/";
    for (auto& p : data["places"]) {
        const std::string id = p["id"];
        // One place without a website and one on the web ignore list: no crawl for them.
        if (id == "a3")
            p["website"] = "";
        else if (id == "b2")
            p["website"] = "https://www.facebook.com/b2";
        else
            p["website"] = base + id + "/";
    }
    STRconfig config = fullOptions();
    config.email = 1;
    config.opiniones = 0;
    config.FiltroWebEmails = 1;
    RunHome home(data, config, {QStringLiteral("tapas")});
    ASSERT_TRUE(home.ok());
    const BatchResult result = home.run(false);
    web.stop();
    // Joined before the result is checked: a failing ASSERT returns at once, and destroying a
    // thread that is still joinable ends the program.
    serving.join();
    ASSERT_EQ(result.exitCode, 0) << result.lines.join('\n').toStdString() << result.errors.toStdString();

    const auto records = readProject(result.projectFolder());
    ASSERT_EQ(records.size(), 11u);
    for (const PlaceRecord& record : records) {
        SCOPED_TRACE(record.name.toStdString());
        // Counts from the end. The website ends in a slash, so part -1 is empty and part -2 is the
        // id: ".../s/a1/" gives "a1".
        const QString id = record.website.section(QLatin1Char('/'), -2, -2);
        if (record.website.startsWith(QString::fromStdString(base))) {
            EXPECT_TRUE(record.email.contains(QStringLiteral("reservas@") + id + QStringLiteral(".example")))
                << record.email.toStdString();
            EXPECT_TRUE(record.email.contains(QStringLiteral("info@") + id + QStringLiteral(".example")))
                << record.email.toStdString();
        } else {
            // Rows without a page on the local server, such as a3 and b2, must hold no address at
            // all.
            EXPECT_FALSE(record.email.contains(QLatin1Char('@'))) << record.email.toStdString();
        }
    }
}
