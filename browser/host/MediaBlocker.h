#pragma once
// Refuses the downloads a harvest never reads (images, fonts, media) for pages of the given
// hosts: they are most of a map page's bytes, and proxy traffic is paid by the byte.
// Owned by the browser host; installed on the default profile while it lives.

#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

#include <atomic>

namespace phv::browser {

class MediaBlocker : public QWebEngineUrlRequestInterceptor
{
public:
    MediaBlocker();
    ~MediaBlocker() override;

    void setHosts(const QStringList& hosts) { m_hosts = hosts; }
    // Downloads this blocker refused.
    int blocked() const { return m_blocked.load(); }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QStringList m_hosts;
    std::atomic<int> m_blocked{0};
};

} // namespace phv::browser
