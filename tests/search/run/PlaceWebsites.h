#pragma once
// The places' own websites for runs with e-mail harvesting: a small local site the real
// crawler reads.

#include "RunSupport.h"

#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

namespace phv::runtest {

// The places' own websites on 127.0.0.1: a start page with one address and a contact page
// with another.
class PlaceWebsites
{
public:
    PlaceWebsites()
    {
        m_web.Get(R"(/s/(\w+)/)", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string id = request.matches[1];
            if (onStartPage)
                onStartPage(id);
            response.set_content("<html><body><h1>" + id + "</h1><p>Reservas: reservas@" + id +
                                     ".example</p><a href='/s/" + id + "/contacto'>Contacto</a></body></html>",
                                 "text/html");
        });
        m_web.Get(R"(/s/(\w+)/contacto)", [](const httplib::Request& request, httplib::Response& response) {
            const std::string id = request.matches[1];
            response.set_content("<p>Escríbenos a info&#64;" + id + ".example</p>", "text/html");
        });
        m_port = m_web.bind_to_any_port("127.0.0.1");
        m_serving = std::thread([this] { m_web.listen_after_bind(); });
    }
    ~PlaceWebsites()
    {
        m_web.stop();
        m_serving.join();
    }

    bool ok() const { return m_port > 0; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/s/"; }
    // Every place of the data set gets its website here.
    void pointAt(nlohmann::json& data) const
    {
        for (auto& p : data["places"])
            p["website"] = base() + p["id"].get<std::string>() + "/";
    }

    // Called on the server's thread for every start page asked for; set it before the run.
    std::function<void(const std::string& id)> onStartPage;

private:
    httplib::Server m_web;
    int m_port = 0;
    std::thread m_serving;
};

} // namespace phv::runtest
