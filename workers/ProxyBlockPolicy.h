#pragma once
// The block policy of a run through a proxy: the proxy the site blocked is marked blocked for
// its cool-down (every worker of the run learns of it), and with rotation on the run ends so
// that a new browser takes the next free proxy (the engine takes its proxy once per process);
// without rotation, or when no other proxy is free, the run backs off as without proxies.

#include "search/BlockPolicy.h"

#include <QString>

#include <memory>

namespace phv::workers {

// The proxies of the run as the policy sees them (the worker holds them in the job queue).
class ProxyRotation
{
public:
    virtual ~ProxyRotation() = default;
    // The proxy in use, masked ("http://user:***@host:port").
    virtual QString currentProxy() const = 0;
    // Marks the proxy in use blocked by the site for its cool-down; keepHold: the run goes on
    // through it (backing off), so this worker still holds it.
    virtual void markCurrentBlocked(bool keepHold) = 0;
    // Proxies of the run another browser could take now (the one in use excepted).
    virtual int otherFreeProxies() = 0;
};

class ProxyBlockPolicy final : public search::BlockPolicy
{
public:
    // rotate: the settings' proxyAutoRotar. fallback: the back-off (makeBackoffPolicy() when null).
    ProxyBlockPolicy(ProxyRotation& rotation, bool rotate, std::unique_ptr<search::BlockPolicy> fallback = nullptr);
    Action onBlocked(const search::BlockEvent& event, RunView& view) override;
    // True once the policy ended the run to take another proxy.
    bool switchWanted() const { return m_switchWanted; }

private:
    ProxyRotation& m_rotation;
    bool m_rotate;
    std::unique_ptr<search::BlockPolicy> m_fallback;
    bool m_switchWanted = false;
};

} // namespace phv::workers
