/*
 * Sends places on at once, or with e-mails on holds copies and sends only the complete ones at the
 * front.
 */
#include "workers/JobPlaceSink.h"

#include <algorithm>

namespace phv::workers {

project::StoreStep JobPlaceSink::placeStored(const PlaceRecord& record, const project::AfterRows& after)
{
    if (!m_withEmails) {
        // A failed send returns before the keys are written or the position moves.
        if (!m_send(record))
            return project::StoreStep::WriteRow;
    } else {
        m_held.push_back({&record, record, false});
    }
    if (after.writeKeys && !after.writeKeys())
        return project::StoreStep::WriteKeys;
    if (after.movePosition && !after.movePosition())
        return project::StoreStep::MovePosition;
    return project::StoreStep::Done;
}

void JobPlaceSink::placeComplete(const PlaceRecord& record)
{
    if (!m_withEmails)
        return;
    // Matched by address, so both calls must get the same object, not an equal copy.
    auto held = std::find_if(m_held.begin(), m_held.end(),
                             [&record](const Held& item) { return item.source == &record && !item.complete; });
    if (held == m_held.end()) {
        // Its e-mail came before the search stored it: the place takes its turn now.
        m_held.push_back({&record, record, true});
    } else {
        held->record = record;
        held->complete = true;
    }
    sendCompleteOnes();
}

void JobPlaceSink::sendCompleteOnes()
{
    // With A then B held, completing B sends nothing; completing A then sends both.
    while (!m_held.empty() && m_held.front().complete) {
        const Held place = m_held.front();
        m_held.pop_front();
        if (!m_send(place.record)) {
            // A refused send drops the places still held, so a later flush does not try them
            // again.
            m_held.clear();
            return;
        }
    }
}

void JobPlaceSink::flush()
{
    for (Held& place : m_held)
        place.complete = true;
    sendCompleteOnes();
}

} // namespace phv::workers
