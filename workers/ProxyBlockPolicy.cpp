#include "workers/ProxyBlockPolicy.h"

#include "core/Trace.h"

namespace phv::workers {

ProxyBlockPolicy::ProxyBlockPolicy(ProxyRotation& rotation, bool rotate, std::unique_ptr<search::BlockPolicy> fallback)
    : m_rotation(rotation), m_rotate(rotate), m_fallback(fallback ? std::move(fallback) : search::makeBackoffPolicy())
{}

search::BlockPolicy::Action ProxyBlockPolicy::onBlocked(const search::BlockEvent& event, RunView& view)
{
    const bool switching = m_rotate && m_rotation.otherFreeProxies() > 0;
    m_rotation.markCurrentBlocked(!switching);
    const QString proxy = m_rotation.currentProxy();
    if (switching) {
        m_switchWanted = true;
        const QString line = QStringLiteral("The site refuses the proxy %1 (%2) at \"%3\"; switching to the next "
                                            "free proxy")
                                 .arg(proxy, search::blockKindText(event.kind), event.search);
        trace::line(line, 3);
        view.searchBlocked(event.search, search::blockKindText(event.kind) + QStringLiteral(" through ") + proxy,
                           QDateTime());
        return Action::EndRun;
    }
    if (event.attempt == 1)
        trace::line(QStringLiteral("The site refuses the proxy %1 and no other proxy is free; backing off")
                        .arg(proxy),
                    3);
    return m_fallback->onBlocked(event, view);
}

} // namespace phv::workers
