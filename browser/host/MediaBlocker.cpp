/*
 * Installs itself as the default profile's request interceptor and blocks requests by resource
 * type first, then by the host of the page they belong to, counting each one it blocks.
 */
#include "browser/host/MediaBlocker.h"

#include <QWebEngineProfile>

namespace phv::browser {

MediaBlocker::MediaBlocker()
{
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(this);
}

MediaBlocker::~MediaBlocker()
{
    // The profile does not own the interceptor, so the pointer is withdrawn before this object
    // goes.
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
}

void MediaBlocker::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    switch (info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        break;
    default:
        return;
    }
    // Judged by the page's host, not the image's own: a picture from another server is blocked too
    // when its page is listed. Hosts must match whole.
    if (m_hosts.isEmpty() || !m_hosts.contains(info.firstPartyUrl().host(), Qt::CaseInsensitive))
        return;
    info.block(true);
    ++m_blocked;
}

} // namespace phv::browser
