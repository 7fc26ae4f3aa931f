#pragma once
// A small web site of our own on 127.0.0.1 for the crawler tests; the test adds its pages.

#include <httplib.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

class LocalSite
{
public:
    using Pages = std::function<void(httplib::Server&, LocalSite&)>;

    explicit LocalSite(const Pages& pages)
    {
        pages(m_server, *this);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~LocalSite()
    {
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    int hits() const { return m_hits; }
    void hit() { ++m_hits; }

    // A page that answers only after `seconds`, or when the site is shut down.
    void answerLate(httplib::Response& res, int seconds, const std::string& body)
    {
        for (int i = 0; i < seconds * 10 && !m_stopping; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        res.set_content(body, "text/html");
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<int> m_hits{0};
    std::atomic<bool> m_stopping{false};
};

// The issue's site: its address on the home page, behind a dozen contact links that answer
// only after 20 s. A crawler that waits for them before printing loses the address.
inline void slowLinksPages(httplib::Server& server, LocalSite& site)
{
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        std::string body = "<p>Reservas: info@slowlinks.es</p>";
        for (int i = 0; i < 12; ++i)
            body += "<a href='/contacto-" + std::to_string(i) + "'>Contacto " + std::to_string(i) + "</a>";
        res.set_content(body, "text/html");
    });
    server.Get(R"(/contacto-(\d+))", [&site](const httplib::Request&, httplib::Response& res) {
        site.answerLate(res, 20, "<p>late@slowlinks.es</p>");
    });
}
