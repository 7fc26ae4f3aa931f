/*
 * Stops requests for images, fonts, media and icons made by pages of chosen hosts, before they
 * reach the network. The first instance() call installs the blocker on the default profile, and
 * from then on the engine passes each request of that profile to interceptRequest(). Until
 * setHosts() has been given a list, everything goes through. Refused requests are added to a
 * counter shared by the whole process.
 */
#include "browser/host/MediaBlocker.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>

namespace phv::browser {

// Needs an existing QCoreApplication, which owns the blocker. If that owner has deleted it, the
// QPointer is null and the next call creates and installs a new one, whose host list starts empty.
MediaBlocker& MediaBlocker::instance()
{
    static QPointer<MediaBlocker> blocker;
    if (!blocker) {
        blocker = new MediaBlocker(QCoreApplication::instance());
        // Installed only when a blocker is created, since the profile keeps a single interceptor:
        // setting another one elsewhere would replace this one.
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(blocker);
    }
    return *blocker;
}

// A static inside the function, so the count outlives any one blocker and can be read without
// creating one. It only grows; to measure a single run, take the difference of two readings.
std::atomic<int>& MediaBlocker::blocked()
{
    static std::atomic<int> count{0};
    return count;
}

// Returning without a call on info lets the request go ahead unchanged. The type is tested first,
// so the host list is searched only for requests that could be refused.
void MediaBlocker::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    switch (info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        break;
    // Documents, scripts, style sheets, data requests and the like must pass, or the page would
    // not work.
    default:
        return;
    }
    if (m_hosts.isEmpty() || !m_hosts.contains(info.firstPartyUrl().host(), Qt::CaseInsensitive))
        return;
    info.block(true);
    ++blocked();
}

} // namespace phv::browser
