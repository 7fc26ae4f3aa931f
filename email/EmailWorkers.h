#pragma once
// Background e-mail harvesting: each harvested place's web site is crawled by
// "mailfetch.dat" in a worker thread, at most five at a time, while the search goes on.
// The pending list, the results list and the temporary workbook belong to the main thread;
// a worker only produces the e-mail text of its place, which the main thread takes over.

#include "common/PlaceRecord.h"

#include <QString>

#include <functional>
#include <list>
#include <memory>

struct AppContext;

namespace phv {
class RunView;
}

namespace phv::email {

struct EmailHost
{
    // Task "rewrite" of the temporary workbook for this record's row.
    std::function<void(PlaceRecord&)> rewriteRow;
    // Show the record's current content in its results-list row.
    std::function<void(const PlaceRecord&)> refreshRow;
    // The e-mail ignore list text (entries each followed by CR), read when a worker starts.
    std::function<QString()> mailIgnoreList;
    // Where the workers' progress goes (status line 1, the threads text); none in tests.
    phv::RunView* view = nullptr;
};

struct TimeLimits
{
    double searchOverrunMs = 25000;
    double drainOverrunMs = 10000;
    double outputWaitMs = 100000; // longest wait for the crawler's output
};

class EmailWorkers
{
public:
    static constexpr int MaxWorkers = 5;

    EmailWorkers(AppContext& context, EmailHost host);
    // Asks every running worker to stop and waits for it: no crawler outlives the pool.
    ~EmailWorkers();
    EmailWorkers(const EmailWorkers&) = delete;
    EmailWorkers& operator=(const EmailWorkers&) = delete;

    // After a place has been harvested, before its row is first written. The record must
    // stay alive (it lives in the record list) until drain() returns.
    void queuePlace(PlaceRecord& record);
    // Returns when no worker runs; every record of the list has been rewritten.
    void drain();
    // Takes a record that is about to be thrown away off the list (its worker is ended).
    void discard(const PlaceRecord& record);

    int pendingCount() const { return int(m_entries.size()); }
    int runningCount() const;

    void setTimeLimits(const TimeLimits& limits) { m_limits = limits; }
    // The crawler program; default: "mailfetch.dat" of the program folder.
    void setCrawlerProgram(const QString& path) { m_crawler = path; }

    // The worker's own steps, run on the calling thread; returns the final e-mail field.
    // `stop` is polled while the crawler runs; a stopped harvest returns an empty text.
    // `applyFilter` also tells the crawler whether to apply "mailstoignore.txt"; a positive
    // `deadlineMs` is the crawler's own time limit; `progress` gets the field as printed so far.
    static QString harvestEmail(const QString& website, bool applyFilter, const QString& ignoreList,
                                const QString& crawler, double outputWaitMs, const std::function<bool()>& stop,
                                qint64 deadlineMs = 0, const std::function<void(const QString&)>& progress = {});

private:
    struct Worker;
    struct Entry
    {
        std::shared_ptr<Worker> worker;
        PlaceRecord* record = nullptr;
        bool started = false;
        int row = 0;
        double timer = 0.0;
    };

    enum class PassKind { Queue, Drain };
    int supervise(PassKind kind);
    void removeWrittenEntries();
    void startWorker(Entry& entry);
    void takeOverEmail(Entry& entry);
    void writeFinished(Entry& entry, PassKind kind);
    void refresh(const PlaceRecord& record);
    void showThreads(int running);

    AppContext& m_context;
    EmailHost m_host;
    TimeLimits m_limits;
    QString m_crawler;
    double m_overrunMs = 25000;
    std::list<Entry> m_entries;
};

} // namespace phv::email
