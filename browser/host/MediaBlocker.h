#pragma once
// Refuses the downloads a harvest never reads (images, fonts, media) for pages of the given
// hosts: they are most of a map page's bytes, and proxy traffic is paid by the byte.
// One per process, on the default profile.

#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

#include <atomic>

namespace phv::browser {

class MediaBlocker : public QWebEngineUrlRequestInterceptor
{
public:
    static MediaBlocker& instance();

    void setHosts(const QStringList& hosts) { m_hosts = hosts; }
    // Downloads refused in this process.
    static std::atomic<int>& blocked();

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    explicit MediaBlocker(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}
    QStringList m_hosts;
};

} // namespace phv::browser
