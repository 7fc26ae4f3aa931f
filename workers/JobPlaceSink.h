#pragma once
// A worker's sink for the places of its job: each goes to the job queue straight from memory,
// in the order the search stored them. With e-mails on a place waits until it is complete (its
// e-mail known, or its harvest ended without one); a place complete before an earlier one waits
// for it, so the queue receives the job's places in the order a single-browser run writes them.

#include "common/PlaceRecord.h"
#include "search/PlaceSink.h"

#include <deque>
#include <functional>

namespace phv::workers {

class JobPlaceSink final : public search::PlaceSink
{
public:
    // `send` stores one place in the queue; false when the job can store no more (its lease lost,
    // the queue gone): the place and those after it are not sent.
    JobPlaceSink(bool withEmails, std::function<bool(const PlaceRecord&)> send)
        : m_withEmails(withEmails), m_send(std::move(send))
    {}

    project::StoreStep placeStored(const PlaceRecord& record, const project::AfterRows& after) override;
    void placeComplete(const PlaceRecord& record) override;
    // The search ended: the places still waiting for their e-mail go as they stand.
    void flush();
    int waiting() const { return int(m_held.size()); }

private:
    struct Held
    {
        const PlaceRecord* source; // the run's record, which its e-mail completes later
        PlaceRecord record;
        bool complete = false;
    };
    void sendCompleteOnes();

    bool m_withEmails;
    std::function<bool(const PlaceRecord&)> m_send;
    std::deque<Held> m_held; // in the order stored
};

} // namespace phv::workers
