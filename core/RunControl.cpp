/*
 * Merges direct stop requests and a polled signal flag into one reason, mirrored in Cancelado.
 */
#include "core/RunControl.h"

#include "common/Records.h"

namespace phv {

RunControl::RunControl(STRconfig& settings) : m_settings(settings) {}

void RunControl::runStarting()
{
    m_reason = StopReason::None;
    m_settings.Cancelado = 0;
    // Comes after the clearing, which would otherwise wipe the signal's stop.
    takeInSignal();
}

void RunControl::requestStop(StopReason reason)
{
    if (reason == StopReason::None)
        return;
    if (m_reason == StopReason::None)
        m_reason = reason;
    m_settings.Cancelado = 1;
}

void RunControl::takeInSignal()
{
    if (m_signal && *m_signal)
        requestStop(StopReason::Signal);
}

bool RunControl::stopRequested()
{
    takeInSignal();
    return m_reason != StopReason::None;
}

StopReason RunControl::reason()
{
    takeInSignal();
    return m_reason;
}

void RunControl::watchSignalFlag(const volatile std::sig_atomic_t* flag)
{
    // Reads the old flag before it is replaced, so its signal is not lost.
    takeInSignal();
    m_signal = flag;
    takeInSignal();
}

} // namespace phv
