/*
 * Finds e-mail texts for harvested places by running an external crawler in worker threads while
 * the main thread goes on. queuePlace() puts a record on the pending list, and the same call
 * checks the running workers and fills free slots; drain() repeats this until no worker is left. A
 * worker uses copies of its inputs and its own Worker object, whose mutex guards the text. The
 * main thread alone changes the list and the records: it takes the text over, marks the record as
 * written, has its row rewritten and drops the entry. Time limits are checked only during these
 * passes.
 */
#include "email/EmailWorkers.h"

#include "core/AppContext.h"
#include "core/FilterLists.h"
#include "core/RunView.h"
#include "core/Trace.h"
#include "core/Wait.h"
#include "common/MessageIds.h"
#include "common/ProgramFolder.h"
#include "email/UrlRoutines.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>
#include <thread>

namespace phv::email {

namespace {

// Milliseconds since the first call, meant for differences only. QElapsedTimer does not depend on
// the date and time of day, so setting the system time does not upset the overrun checks.
double nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.elapsed()) + 1.0; // never 0.0, which means "clock not started"
}

// The crawler's printed lines joined as the e-mail field: the lines run together.
QString fieldFromOutput(QString output)
{
    // Only line ends are removed from the inside: the lines "one;" and "two" become "one;two", so
    // a separator between them has to be printed by the crawler itself.
    output = output.trimmed();
    output.remove(QLatin1Char('\n'));
    output.remove(QLatin1Char('\r'));
    return output;
}

} // namespace

// One worker thread. The e-mail text it produces is handed to the main thread under the
// mutex, so a reader always sees a complete text.
struct EmailWorkers::Worker
{
    std::thread thread;
    // True before the thread even runs, so a worker that was just started already counts as
    // running. The thread clears it as its last step.
    std::atomic<bool> alive{true};
    // Polled by the harvest loop to end the crawler; it also closes the field to publish().
    std::atomic<bool> stopRequested{false};
    QMutex mutex;
    QString email;

    // Also called with what the crawler has printed so far, so that ending the worker
    // keeps it.
    void publish(const QString& value)
    {
        QMutexLocker lock(&mutex);
        // Tested under the lock that end() holds while it sets the flag, so a late result cannot
        // replace the text end() has settled. A stopped harvest returns an empty text, which is
        // not taken either.
        if (!stopRequested && !value.isEmpty())
            email = value;
    }
    QString read()
    {
        QMutexLocker lock(&mutex);
        return email;
    }
    // The main thread ends the worker: the field keeps what the crawler printed until now,
    // "-" when nothing, whatever the worker finds later.
    void end()
    {
        QMutexLocker lock(&mutex);
        // Texts starting with "[ " are the status placeholders, such as the one startWorker() puts
        // in, and count as no result.
        if (email.isEmpty() || email.startsWith(QLatin1String("[ ")))
            email = QStringLiteral("-");
        stopRequested = true;
    }
    ~Worker()
    {
        // Destroying a std::thread that is still joinable terminates the program, so the
        // destructor asks for the stop and waits. It blocks until the thread has noticed the
        // request.
        stopRequested = true;
        if (thread.joinable())
            thread.join();
    }
};

EmailWorkers::EmailWorkers(AppContext& context, EmailHost host)
    : m_context(context), m_host(std::move(host)), m_crawler(phv::helperProgramPath(QStringLiteral("mailfetch.dat")))
{
}

EmailWorkers::~EmailWorkers()
{
    // All flags are set before the first join, so the crawlers wind down side by side instead of
    // one after the other. The e-mail texts are not taken over here.
    for (Entry& entry : m_entries)
        if (entry.worker)
            entry.worker->stopRequested = true;
    m_entries.clear(); // joins every worker
}

// Counts threads, not unfinished records: a worker that was told to end still holds its slot until
// its thread is through, which keeps the number of crawlers within MaxWorkers.
int EmailWorkers::runningCount() const
{
    int running = 0;
    for (const Entry& entry : m_entries)
        if (entry.worker && entry.worker->alive)
            ++running;
    return running;
}

QString EmailWorkers::harvestEmail(const QString& website, bool applyFilter, const QString& ignoreList,
                                   const QString& crawler, double outputWaitMs, const std::function<bool()>& stop,
                                   qint64 deadlineMs, const std::function<void(const QString&)>& progress)
{
    const QString url = phv::url::normalise(phv::url::stripQuotes(website));
    static const QRegularExpression schemesAndWww(QStringLiteral("https://|http://|www\\."),
                                                  QRegularExpression::CaseInsensitiveOption);
    QString host = url;
    host.remove(schemesAndWww);
    host = host.section(QLatin1Char('/'), 0, 0).trimmed();
    if (host.isEmpty())
        return QStringLiteral("-");
    if (applyFilter && phv::filters::listMatches(host, ignoreList))
        return QStringLiteral("-");
    QProcess process;
    process.setProgram(crawler);
    // Separate arguments: a website text can never change what is run.
    QStringList arguments{QStringLiteral("URLBASE=") + url, QStringLiteral("MAXPAGINAS=30"),
                          QStringLiteral("TIMEOUT=50000"), QStringLiteral("FILTRO=") + (applyFilter ? '1' : '0')};
    // The crawler ends on its own before this worker would be ended.
    if (deadlineMs > 0)
        arguments.append(QStringLiteral("DEADLINE=") + QString::number(deadlineMs));
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Only standard output may become the e-mail field, so error output is dropped.
    process.setStandardErrorFile(QProcess::nullDevice());
    QString collected;
    process.start();
    // If the crawler does not start, the collected text stays empty and the result is "-".
    if (process.waitForStarted(10000)) {
        QElapsedTimer clock;
        clock.start();
        auto readLines = [&] {
            bool more = false;
            // Takes complete lines only; an unfinished last line stays in the buffer. Progress
            // receives the whole field so far rather than the new lines, because publish()
            // replaces the text.
            while (process.canReadLine()) {
                collected += QString::fromUtf8(process.readLine()) + QLatin1Char('\r');
                more = true;
            }
            if (more && progress)
                progress(fieldFromOutput(collected));
        };
        while (process.state() != QProcess::NotRunning) {
            if (stop()) {
                process.kill();
                process.waitForFinished(2000);
                return QString();
            }
            // This thread runs no event loop, so the wait call is what moves the process state and
            // its output forward. It also sets the pace at which stop() and the time limit are
            // checked, about every 100 ms when the crawler is silent.
            process.waitForReadyRead(100);
            readLines();
            if (clock.elapsed() > outputWaitMs)
                break;
        }
        // Reached with a live process only when outputWaitMs has passed. Unlike a stop, this keeps
        // what was printed until now.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
        readLines();
        // Picks up a last line that was printed without a line end, which canReadLine() never
        // reports.
        const QByteArray rest = process.readAllStandardOutput();
        if (!rest.isEmpty())
            collected += QString::fromUtf8(rest);
    }
    collected = fieldFromOutput(collected);
    if (collected.isEmpty() || collected.startsWith(QLatin1String("[ ")))
        return QStringLiteral("-");
    return collected;
}

// Adds the record, then does one round of supervision and starts waiting entries, oldest first,
// while slots are free. The record may therefore still be pending on return; a later call or
// drain() starts it.
void EmailWorkers::queuePlace(PlaceRecord& record)
{
    if (auto* port = m_host.view)
        port->setStatusLine1(m_context.language.message(msg::GettingEmailOf) + QStringLiteral(" '") + record.name +
                             QLatin1Char('\''));
    phv::responsiveWait(10, m_context.environment.waitScale);
    m_overrunMs = m_limits.searchOverrunMs;

    Entry entry;
    entry.record = &record;
    entry.row = record.rowNumber;
    // The entry keeps a pointer to the record. writtenMark must still be 0 here, otherwise
    // removeWrittenEntries() drops the entry before a worker is started.
    m_entries.push_back(std::move(entry));
    record.emailTimeoutMark = 0;
    record.email = QStringLiteral("[ ") + m_context.language.message(msg::Pending) + QStringLiteral("... ]");

    // Finished workers are written and removed first, so the slots and the list size used below
    // are current.
    supervise(PassKind::Queue);
    removeWrittenEntries();
    int running = runningCount();
    if (running < MaxWorkers) {
        for (Entry& candidate : m_entries) {
            if (!candidate.started) {
                candidate.record->email =
                    QStringLiteral("[ ") + m_context.language.message(msg::Searching) + QStringLiteral("... ]");
                refresh(*candidate.record);
                startWorker(candidate);
                ++running;
            }
            phv::responsiveWait(100, m_context.environment.waitScale);
            if (running >= MaxWorkers)
                break;
        }
    }
    showThreads(running);
}

void EmailWorkers::drain()
{
    phv::trace::line(m_context.language.message(msg::EndingEmailThreads), -1);
    // Applies to workers already running as well, since supervise() compares their timers with the
    // current value.
    m_overrunMs = m_limits.drainOverrunMs;
    for (;;) {
        supervise(PassKind::Drain);
        removeWrittenEntries();
        int running = runningCount();
        if (running < MaxWorkers) {
            for (Entry& candidate : m_entries) {
                if (running >= MaxWorkers)
                    break;
                if (candidate.started)
                    continue;
                if (m_context.run.stopRequested())
                    candidate.record->emailTimeoutMark = 1; // ended at its first overrun
                startWorker(candidate);
                ++running;
            }
        }
        if (auto* port = m_host.view)
            port->setStatusLine1(m_context.language.message(msg::EndingEmailStatus) + QStringLiteral("; ") +
                                 m_context.language.message(msg::Remaining) + QLatin1Char(' ') +
                                 QString::number(running) + QLatin1Char(' ') + m_context.language.message(msg::Of) +
                                 QLatin1Char(' ') + QString::number(m_entries.size()));
        phv::responsiveWait(200, m_context.environment.waitScale);
        // Zero means that nothing is waiting either: with free slots the loop above starts every
        // unstarted entry and counts it, so one left over would have made the number positive.
        if (running == 0) {
            // A worker that ended between this pass's look and the count is written as finished
            // here, not taken for one left over below.
            supervise(PassKind::Drain);
            break;
        }
    }
    for (Entry& entry : m_entries) {
        if (entry.record->writtenMark)
            continue;
        takeOverEmail(entry);
        if (m_host.rewriteRow)
            m_host.rewriteRow(*entry.record);
        phv::place::markForDisplay(*entry.record, QStringLiteral("ok5"), m_context.config.opiniones,
                                   m_context.config.iframe);
        entry.record->writtenMark = 1;
        refresh(*entry.record);
    }
    // From here on no pointer into the record list remains, so the caller may release the records.
    m_entries.clear();
    showThreads(0);
}

void EmailWorkers::discard(const PlaceRecord& record)
{
    m_entries.remove_if([&](Entry& entry) {
        if (entry.record != &record)
            return false;
        // end() lets the thread stop early; removing the entry then destroys the Worker and joins
        // it, so this call can block for a while. Afterwards nothing here refers to the record,
        // whose e-mail text is left as it was.
        if (entry.worker)
            entry.worker->end();
        return true;
    });
}

// One pass over the list: starts timers, handles overruns and writes finished workers. The first
// overrun only sets the mark and restarts the timer, the second ends the worker. With a limit of
// 25000 ms, a timer set at 1000 and a pass at 26500, the mark is set then and the end comes at the
// first pass after 51500.
int EmailWorkers::supervise(PassKind kind)
{
    int running = 0;
    for (Entry& entry : m_entries) {
        if (entry.worker && entry.worker->alive) {
            ++running;
            if (entry.timer != 0.0 && nowMs() - entry.timer > m_overrunMs) {
                if (entry.record->emailTimeoutMark) {
                    // end() does not wait. The worker stays alive until its thread returns, and a
                    // later pass then writes the record through writeFinished().
                    entry.worker->end();
                    takeOverEmail(entry);
                    phv::responsiveWait(100, m_context.environment.waitScale);
                } else {
                    entry.record->emailTimeoutMark = 1;
                    entry.timer = nowMs();
                }
            } else if (entry.timer == 0.0) {
                entry.timer = nowMs();
            }
        } else if (entry.started && !entry.record->writtenMark) {
            writeFinished(entry, kind);
        }
        phv::responsiveWait(10, m_context.environment.waitScale);
        // A finished entry behind the fifth live one waits for a later pass; a drain pass visits
        // the whole list.
        if (kind == PassKind::Queue && running >= MaxWorkers)
            break;
    }
    return running;
}

void EmailWorkers::writeFinished(Entry& entry, PassKind kind)
{
    // The e-mail text has to be in the record before the row is rewritten. The display routine
    // gets the record only after that, and refresh() shows what it leaves there.
    takeOverEmail(entry);
    entry.record->writtenMark = 1;
    if (m_host.rewriteRow)
        m_host.rewriteRow(*entry.record);
    if (kind == PassKind::Queue)
        phv::place::shortenForDisplay(*entry.record, m_context.config.opiniones, m_context.config.iframe);
    else
        phv::place::markForDisplay(*entry.record, QStringLiteral("ok4"), m_context.config.opiniones,
                                   m_context.config.iframe);
    refresh(*entry.record);
}

void EmailWorkers::removeWrittenEntries()
{
    // Kept apart from supervise(), which is walking the same list when it sets writtenMark.
    m_entries.remove_if([](const Entry& entry) { return entry.record->writtenMark != 0; });
}

void EmailWorkers::takeOverEmail(Entry& entry)
{
    if (!entry.worker)
        return;
    QString value = entry.worker->read();
    if (value.isEmpty() || value.startsWith(QLatin1String("[ ")))
        value = QStringLiteral("-");
    entry.record->email = value;
}

void EmailWorkers::startWorker(Entry& entry)
{
    entry.started = true;
    auto worker = std::make_shared<Worker>();
    const QString searching =
        QStringLiteral("[ ") + m_context.language.message(msg::Searching) + QStringLiteral("... ]");
    worker->email = searching;
    // Everything the thread needs is copied here on the main thread, so it touches neither the
    // record nor the configuration, and the ignore list callback runs on the main thread.
    const QString website = entry.record->website;
    const bool applyFilter = m_context.config.FiltroWebEmails != 0;
    const QString ignoreList = m_host.mailIgnoreList ? m_host.mailIgnoreList() : QString();
    const QString crawler = m_crawler;
    const double outputWaitMs = m_limits.outputWaitMs;
    // The earliest moment this worker can be ended: two overrun periods, the first one
    // counted from a later pass; a tenth is left for the crawler to print and exit.
    const auto deadlineMs = qint64(std::min(2 * m_overrunMs, outputWaitMs) * 0.9);
    // A plain pointer is enough because ~Worker() joins the thread. A shared pointer held by the
    // thread could make it destroy its own Worker and join itself.
    Worker* raw = worker.get();
    const double waitScale = m_context.environment.waitScale;
    worker->thread = std::thread([=] {
        phv::trace::line(QStringLiteral("PLACEHARVEST_MAIL()"), -1);
        const QString result = harvestEmail(
            website, applyFilter, ignoreList, crawler, outputWaitMs, [raw] { return raw->stopRequested.load(); },
            deadlineMs, [raw](const QString& sofar) { raw->publish(sofar); });
        if (!raw->stopRequested)
            raw->publish(result);
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(100 * waitScale)));
        // Must stay last: once alive is false the main thread reads the text and writes the record
        // for good, so the result has to be published before.
        raw->alive = false;
    });
    entry.worker = std::move(worker);
}

void EmailWorkers::refresh(const PlaceRecord& record)
{
    if (m_host.refreshRow)
        m_host.refreshRow(record);
}

void EmailWorkers::showThreads(int running)
{
    if (auto* port = m_host.view)
        port->setThreadsText(QStringLiteral("Threads: ") + QString::number(running) + QLatin1Char(' ') +
                             m_context.language.message(msg::Of) + QLatin1Char(' ') +
                             QString::number(m_entries.size()));
}

} // namespace phv::email
