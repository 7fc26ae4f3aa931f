// A worker's places reach the queue in the order its search stored them, whatever the order
// their e-mails arrive in, each with the fields it had when complete.

#include "workers/JobPlaceSink.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <deque>

using phv::project::StoreStep;
using phv::workers::JobPlaceSink;

namespace {

struct Sent
{
    QStringList names;   // "name email" of each place sent, in order
    int refuseFrom = -1; // the send with this index and every later one is refused
    std::function<bool(const PlaceRecord&)> send()
    {
        return [this](const PlaceRecord& record) {
            if (refuseFrom >= 0 && names.size() >= refuseFrom)
                return false;
            names << record.name + QLatin1Char(' ') + record.email;
            return true;
        };
    }
};

PlaceRecord& place(std::deque<PlaceRecord>& run, const QString& name)
{
    run.push_back(PlaceRecord{});
    run.back().name = name;
    return run.back();
}

// Places a, b and c stored one after the other; the run's records, as the search keeps them.
void storeThree(JobPlaceSink& sink, std::deque<PlaceRecord>& run)
{
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(sink.placeStored(place(run, name), {}), StoreStep::Done);
}

} // namespace

TEST(JobPlaceSink, WithoutEmailsEachPlaceGoesAtOnceBeforeItsKeyAndPosition)
{
    Sent sent;
    JobPlaceSink sink(false, sent.send());
    std::deque<PlaceRecord> run;
    QStringList steps;
    const phv::project::AfterRows after{[&] { return steps << "key " + sent.names.join(','), true; },
                                        [&] { return steps << "position", true; }};
    EXPECT_EQ(sink.placeStored(place(run, "a"), after), StoreStep::Done);
    EXPECT_EQ(sink.placeStored(place(run, "b"), after), StoreStep::Done);
    EXPECT_EQ(sent.names, QStringList({"a ", "b "}));
    EXPECT_EQ(steps, QStringList({"key a ", "position", "key a ,b ", "position"}));

    // The job can store no more (its lease lost): the place is not in, nothing moves for it.
    sent.refuseFrom = 2;
    EXPECT_EQ(sink.placeStored(place(run, "c"), after), StoreStep::WriteRow);
    EXPECT_EQ(steps.size(), 4);
    EXPECT_EQ(sink.waiting(), 0);
}

TEST(JobPlaceSink, WithEmailsPlacesGoInStoredOrderOnceComplete)
{
    Sent sent;
    JobPlaceSink sink(true, sent.send());
    std::deque<PlaceRecord> run;
    storeThree(sink, run);
    PlaceRecord &a = run.at(0), &b = run.at(1), &c = run.at(2);
    EXPECT_TRUE(sent.names.isEmpty()) << "nothing goes before its e-mail";

    c.email = "c@x";
    sink.placeComplete(c);
    b.email = "b@x";
    sink.placeComplete(b);
    EXPECT_TRUE(sent.names.isEmpty()) << "later places wait for the first";
    a.email = "-";
    sink.placeComplete(a);
    EXPECT_EQ(sent.names, QStringList({"a -", "b b@x", "c c@x"}));

    // An e-mail that came before the search stored its place: the place takes its turn then.
    PlaceRecord& d = place(run, "d");
    PlaceRecord& e = place(run, "e");
    sink.placeStored(d, {});
    e.email = "e@x";
    sink.placeComplete(e);
    EXPECT_EQ(sent.names.size(), 3);
    // The search ended: what waits goes as it stands, in order.
    sink.flush();
    EXPECT_EQ(sent.names.mid(3), QStringList({"d ", "e e@x"}));
    EXPECT_EQ(sink.waiting(), 0);
}

TEST(JobPlaceSink, ARefusedPlaceStopsTheSending)
{
    Sent sent;
    sent.refuseFrom = 1;
    JobPlaceSink sink(true, sent.send());
    std::deque<PlaceRecord> run;
    storeThree(sink, run);
    sink.flush();
    EXPECT_EQ(sent.names, QStringList({"a "}));
    EXPECT_EQ(sink.waiting(), 0) << "the job is left to the queue: nothing is held for it";
}
