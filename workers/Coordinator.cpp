/*
 * Runs one harvest from start to end: prepare sets up project and queue and claims the run, worker
 * processes then do the searches, and a loop of one tick a second keeps the claim, writes finished
 * results into the project and tells the view. Coordinator and workers share their work through
 * the queue, so its counts decide when the run is over. A queue failure does not end the run at
 * once; an outage object measures how long it lasts. m_holdsRun says whether this process still
 * owns the run, and m_reportedJobs, m_viewsPrefix and m_openLocality remember what the view was
 * already told.
 */
#include "workers/Coordinator.h"
#include "workers/RunKnownPlaces.h"

#include "common/MessageIds.h"
#include "common/ProgramFolder.h"
#include "project/files/ProjectDataFile.h"
#include "core/AppContext.h"
#include "core/AreaSettings.h"
#include "core/CurrentProject.h"
#include "core/RunView.h"
#include "core/Settings.h"
#include "core/Wait.h"
#include "project/TemporaryWorkbook.h"
#include "queue/ProjectWriter.h"
#include "queue/QueueOutage.h"
#include "search/ViewSearches.h"
#include "workers/ProcessAlive.h"
#include "workers/ViewJobs.h"
#include "workers/WorkerPool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>

namespace phv::workers {

namespace {
// The coordinator's claim is renewed once a tick, so leaseMs has to be well above this plus the
// time the work of a tick takes.
constexpr int kTickMs = 1000;
// Workers given back their jobs on a stop need a moment to release them.
constexpr int kStopGraceMs = 60000;
// Ticks without any worker process while work is left before the run gives up waiting.
constexpr int kIdleTicksWithoutWorkers = 15;

// A new project's folder, one that does not exist yet: two runs started in the same second
// must not share one.
QString freshProjectFolder()
{
    // The name changes only once a second, hence the wait of 1000 ms between attempts. After three
    // waits the fourth name is returned even if it exists; prepare notices that and does not
    // delete such a folder on a failure.
    for (int attempt = 0;; ++attempt) {
        const QString id = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
        const QString folder = phv::inProgramFolder(QStringLiteral("TempPRJ/") + id + QLatin1Char('/'));
        if (!QFileInfo::exists(folder) || attempt >= 3)
            return folder;
        responsiveWaitUnscaled(1000);
    }
}
} // namespace

QString processOwnerName()
{
    // For example "pc7/4312": ownerIsDeadHere takes this form apart again, so both must change
    // together.
    return QHostInfo::localHostName() + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid());
}

// Answers true only when death is certain: an owner on another host, or a text without a positive
// process number, counts as alive. A process number that the system has given to another program
// also reads as alive, and the claim is then refused.
bool ownerIsDeadHere(const QString& owner)
{
    // Split at the last slash, so a slash within the host part does no harm.
    const QString host = owner.section(QLatin1Char('/'), 0, -2);
    bool ok = false;
    const qint64 pid = owner.section(QLatin1Char('/'), -1).toLongLong(&ok);
    if (host != QHostInfo::localHostName() || !ok || pid <= 0)
        return false;
    return !processRuns(pid);
}

void CoordinatorView::searchesGivenUp(const QStringList& searches)
{
    for (const QString& search : searches)
        message(QStringLiteral("given up: ") + search);
}

Coordinator::Coordinator(AppContext& context, CoordinatorView& view, CoordinatorOptions options)
    : m_context(context), m_view(view), m_options(std::move(options)), m_owner(processOwnerName())
{}

void Coordinator::report(const QString& line)
{
    // A failure repeated every second is shown once, until something else is shown.
    if (line == m_lastReport)
        return;
    // Only repeats in a row are dropped: A, A, B, A is shown as A, B, A. Lines sent straight to
    // m_view.message are not remembered here.
    m_lastReport = line;
    m_view.message(line);
}

// Every check comes before anything is made: the keywords, the queue address, the project to
// continue; then (PostgreSQL) the queue itself. A refusal after the new project folder was made
// removes it and puts the project back; the current project changes only once the run stands.
bool Coordinator::prepare()
{
    STRProyecto& project = m_context.proyecto;
    // A continued project searches the area it was started with.
    const QString keptArea = m_options.continueRun ? search::readProjectArea(project.rutaPROYECTO) : QString();
    // The stored area wins over the one in the options; without a stored one, or for a new
    // project, the options count.
    m_areaText = keptArea.isEmpty() ? m_options.areaText : keptArea;
    const QVector<queue::JobSpec> jobs = runJobs(m_areaText);
    if (jobs.isEmpty()) {
        m_error = QStringLiteral("There is no keyword to search");
        return false;
    }
    queue::QueueAddress address;
    if (!queue::parseQueueAddress(m_options.queueAddress, QStringLiteral("/"), &address, &m_error))
        return false;
    if (m_options.continueRun && project.rutaPROYECTO.isEmpty()) {
        m_error = QStringLiteral("There is no project to continue");
        return false;
    }
    // An SQLite queue lives in the project folder and can be opened only once that folder is
    // known, in openQueueAndRun. Any other queue is opened now, so that an unreachable server is
    // found before a folder is made.
    const bool inProject = address.kind == queue::QueueAddress::Kind::Sqlite;
    if (!inProject && !m_queue.open(m_options.queueAddress, {})) {
        m_error = m_queue.lastError();
        return false;
    }

    // A copy, because `project` refers to the live context, which prepareNewProject changes; each
    // failure below puts it back.
    const STRProyecto before = project;
    bool madeFolder = false;
    if (!m_options.continueRun) {
        const QString folder = freshProjectFolder();
        // False when freshProjectFolder had to settle for an existing folder: the clean-up must
        // then leave it alone.
        madeFolder = !QFileInfo::exists(folder);
        if (!phv::project::prepareNewProject(m_context, folder)) {
            m_error = QStringLiteral("The project folder %1 cannot be made").arg(project.rutaPROYECTO);
            if (madeFolder)
                QDir(folder).removeRecursively();
            project = before;
            return false;
        }
    }
    const QString folder = project.rutaPROYECTO;
    // openQueueAndRun sets m_error itself when another coordinator holds the project; for a queue
    // failure the queue's own error is taken.
    if (!openQueueAndRun(folder, jobs) && m_error.isEmpty())
        m_error = m_queue.lastError();
    if (!m_error.isEmpty()) {
        // The order matters: the claim is released while the queue is still open, and the queue is
        // closed before the folder that may contain it is removed.
        if (m_holdsRun)
            m_queue.releaseCoordinator(m_runId, m_owner);
        m_holdsRun = false;
        m_queue.close();
        if (madeFolder)
            QDir(folder).removeRecursively();
        project = before;
        return false;
    }
    // Not fatal: the run goes on with the area in memory. A later continued run that finds no
    // stored area falls back to the one in its options.
    if (!m_areaText.isEmpty() && !search::writeProjectArea(folder, m_areaText, &m_error)) {
        m_view.message(m_error);
        m_error.clear();
    }
    phv::currentProject::write(folder);
    // The data file names the project and its keywords from the start, so a crash of the
    // coordinator leaves a project that --continue finds.
    phv::datafile::write(m_context.config, project, m_options.keywords);
    // The views a continued run found done are in its coverage files, not told again.
    reportViews(false, true);
    m_view.runStarted(!m_options.continueRun);
    m_view.message(QStringLiteral("%1 jobs, %2 workers, queue %3")
                       .arg(jobs.size())
                       .arg(m_options.workers)
                       .arg(m_queue.address().displayText()));
    return true;
}

bool Coordinator::openQueueAndRun(const QString& folder, const QVector<queue::JobSpec>& jobs)
{
    // A server queue is already open from prepare; this opens the one inside the project.
    if (!m_queue.isOpen() && !m_queue.open(m_options.queueAddress, folder))
        return false;
    m_runId = m_queue.openRun(folder);
    if (m_runId == 0)
        return false;
    QString holder;
    // Two kinds of refusal: with lastError set the queue itself failed; without it another
    // coordinator holds the run and `holder` names it.
    if (!m_queue.claimCoordinator(m_runId, m_owner, m_options.leaseMs, {}, &holder)) {
        if (!m_queue.lastError().isEmpty())
            return false;
        // A coordinator of this machine that died (killed, power cut) holds nothing any more.
        if (!ownerIsDeadHere(holder) ||
            !m_queue.claimCoordinator(m_runId, m_owner, m_options.leaseMs, holder, &holder)) {
            if (m_queue.lastError().isEmpty())
                m_error = QStringLiteral("The project %1 is being harvested by another coordinator (%2): one "
                                         "coordinator per project; wait for it to end or stop it first")
                              .arg(folder, holder);
            return false;
        }
    }
    // Set before the steps that can still fail, so that prepare releases the claim when one of
    // them does.
    m_holdsRun = true;
    QVector<queue::JobSpec> ownJobs = jobs;
    // Has to come before enqueue, which is given the adjusted plans.
    if (m_options.continueRun && !m_areaText.isEmpty() && !keepStoredPlans(&ownJobs))
        return false;
    if ((m_options.continueRun && !m_queue.addProjectKeyFile(m_runId, folder)) || !m_queue.enqueue(m_runId, ownJobs))
        return false;
    if (m_options.continueRun) {
        // The workers of the earlier start are gone: their searches wait again, no failure counted.
        if (m_queue.releaseLeases(m_runId) < 0)
            return false;
        // A negative count means a queue failure, as with releaseLeases; 0 is a normal answer and
        // is not mentioned.
        const int retried = m_queue.retryGivenUp(m_runId);
        if (retried < 0)
            return false;
        if (retried > 0)
            m_view.message(QStringLiteral("%1 searches given up before are tried again").arg(retried));
    }
    return m_queue.setRunSettings(
        m_runId,
        withKnownPlaces(phv::settings::buildText(m_context.config, m_context.proyecto, QDateTime::currentDateTime()),
                        m_options.knownPlaces));
}

// With an area the localities are not used: the job list is made from the keywords and one plan
// for the whole area.
QVector<queue::JobSpec> Coordinator::runJobs(const QString& areaText) const
{
    const QString alone = m_context.language.message(msg::EmptyList);
    if (areaText.isEmpty())
        return queue::buildJobList(m_options.keywords, m_options.localities, alone);
    const AreaSettings own = areaSettings();
    ViewJob plan;
    plan.areaText = areaText;
    // Zoom and splitting come from the present settings; on a continued run keepStoredPlans then
    // puts the stored plans over them.
    plan.deepestZoom = own.deepestZoom;
    plan.split = own.split;
    return areaJobList(m_options.keywords, alone, plan);
}

// A continued run over an area goes on with the deepest zoom and splitting it started with: its
// views done were split by them.
bool Coordinator::keepStoredPlans(QVector<queue::JobSpec>* jobs)
{
    const auto stored = m_queue.jobsInOrder(m_runId);
    if (!stored)
        return false;
    // Only jobs without a parent are taken, as the others came from splitting. The ordinal serves
    // as index into the new list, so both starts need their keywords in the same order: stored job
    // 2 gives its view text to new job 2, while a stored job 40 is skipped in a list of 12.
    for (const queue::Job& job : *stored)
        if (job.parentOrdinal < 0 && job.ordinal < jobs->size() && !job.spec.view.isEmpty() &&
            !(*jobs)[job.ordinal].view.isEmpty())
            (*jobs)[job.ordinal].view = job.spec.view;
    return true;
}

// Rebuilds the coverage of all jobs looked at, from the first one on, and writes it, but tells the
// view only about jobs not told before. With `quiet` the files are written and the marks move on
// without a word to the view; with `atEnd` the loop passes the finished prefix and the last
// summaries are closed.
void Coordinator::reportViews(bool atEnd, bool quiet)
{
    const int prefix = m_queue.finishedPrefix(m_runId);
    // A negative prefix is a queue failure. An unchanged prefix means nothing new to write, except
    // at the end, when summaries may still be due.
    if (prefix < 0 || (prefix == m_viewsPrefix && !atEnd))
        return;
    const auto jobs = m_queue.jobsInOrder(m_runId);
    const auto counts = m_queue.placesPerJob(m_runId);
    if (!jobs || !counts)
        return;
    // Moved only after both reads succeeded, so a failed read is made up for by the next call.
    m_viewsPrefix = prefix;
    RunView* told = m_view.searchView();
    const int cap = m_context.endpoints.resultCap;
    const QString folder = m_context.proyecto.rutaPROYECTO;
    // The views of one coverage file: the run's area, or one locality's (its keyword line and
    // locality), with the area and viewport of its views.
    struct Coverage
    {
        QString path;
        geo::Area area;
        geo::Viewport viewport;
        QVector<geo::CoverageEntry> views;
    };
    QVector<Coverage> files;
    // Told once the coverage files are written, so that a map rereading them sees the view.
    QVector<std::function<void()>> tells;
    // Finds the coverage by path or adds it with the area and viewport of its first view. The
    // reference holds only until the next append, so each turn of the loop asks once and does not
    // keep it.
    const auto coverageOf = [&](const ViewJob& view, const queue::JobSpec& spec) -> Coverage& {
        const QString path = view.ofLocality
                                 ? search::localityCoverageFilePath(folder, spec.keywordIndex, spec.localityIndex)
                                 : search::coverageFilePath(folder);
        for (Coverage& file : files)
            if (file.path == path)
                return file;
        Coverage file{path, {}, view.viewport, {}};
        geo::Area::parse(view.areaText, &file.area);
        files.append(file);
        return files.last();
    };
    // Adds up the new places and collects the views that were saturated but not split. The values
    // are captured by copy because these locals are gone when the tells run. `told` must not be
    // null here, which each caller checks.
    const auto summary = [&](const Coverage& file) {
        int places = 0;
        QStringList still;
        for (const geo::CoverageEntry& entry : file.views) {
            places += entry.newPlaces;
            if (entry.saturated && !entry.split)
                still << entry.view.id();
        }
        const int views = int(file.views.size());
        tells.append([told, views, places, still] { told->areaSearched(views, places, still); });
    };
    for (int i = 0; i < jobs->size(); ++i) {
        const queue::Job& job = jobs->at(i);
        // The prefix is compared with the ordinal, not with the place in the list: with prefix 3
        // the loop ends at the job of ordinal 3, wherever it stands.
        if (job.ordinal == prefix && !atEnd)
            break;
        // m_reportedJobs counts places in the list, so the part already told must keep its order
        // from call to call.
        const bool fresh = i >= m_reportedJobs;
        const bool tell = told && fresh && !quiet;
        const auto view = viewJobFromText(job.spec.view);
        const auto entry = coverageEntryOf(job, counts->value(job.ordinal));
        Coverage* file = view && view->view ? &coverageOf(*view, job.spec) : nullptr;
        const QString path = file && view->ofLocality ? file->path : QString();
        // A new path means that the locality before it is complete. For jobs of localities A, A, B
        // the summary of A is queued at the first job of B, ahead of B's own views; this needs the
        // jobs of a locality to stand together.
        if (fresh && path != m_openLocality) {
            for (const Coverage& open : std::as_const(files))
                if (tell && open.path == m_openLocality)
                    summary(open);
            m_openLocality = path;
        }
        if (file && entry) {
            file->views.append(*entry);
            if (tell)
                tells.append([told, e = *entry] {
                    told->viewSearched(e.keyword, e.view.id(), e.listed, e.newPlaces, e.saturated, e.split);
                });
        }
        const auto result = jobResultFromText(job.viewResult);
        // A list the site cut that made no views of its locality.
        if (tell && result && !result->cut.isEmpty())
            tells.append([told, search = result->cut, cap] { told->searchCut(search, cap); });
        if (fresh)
            m_reportedJobs = i + 1;
    }
    for (const Coverage& file : std::as_const(files)) {
        // No later job closes the last locality, so its summary is made here; the one for the
        // run's area follows after the loop.
        if (told && !quiet && atEnd && file.path == m_openLocality)
            summary(file);
        if (file.area.isNone())
            continue;
        QString error;
        if (geo::writeCoverageFile(file.path, file.area, file.views, file.viewport, &error))
            m_view.coverageWritten(file.path);
        else
            report(error);
    }
    if (told && !quiet && atEnd && !m_areaText.isEmpty()) {
        for (const Coverage& file : std::as_const(files))
            if (file.path == search::coverageFilePath(folder))
                summary(file);
    }
    for (const auto& tellOne : std::as_const(tells))
        tellOne();
}

// Used by each tick and once more after the workers have ended. False leaves the reason in
// m_error; the caller decides whether that is an outage or only a line to show.
bool Coordinator::writeFinished()
{
    queue::ProjectWriter writer(m_queue, m_runId, m_context);
    writer.setPlacesWritten(
        [this](const QVector<queue::StoredPlace>& places, qint64 firstRow) { m_view.placesWritten(places, firstRow); });
    if (writer.writeFinished() < 0) {
        m_error = writer.lastError();
        return false;
    }
    return true;
}

void Coordinator::showProgress(const queue::QueueCounts& counts)
{
    // The first call fixes the starting point, so places from an earlier start do not raise the
    // rate.
    if (m_placesAtStart < 0) {
        m_placesAtStart = counts.places;
        m_startMs = QDateTime::currentMSecsSinceEpoch();
    }
    const double minutes = (QDateTime::currentMSecsSinceEpoch() - m_startMs) / 60000.0;
    // The rate stays 0 for the first 3 seconds (0.05 minutes), where it would jump wildly or
    // divide by zero. 120 places at the start and 180 after 2 minutes give 30 a minute.
    const double perMinute = minutes > 0.05 ? (counts.places - m_placesAtStart) / minutes : 0.0;
    m_view.progress(counts, perMinute);
}

// False means that the queue failed. True with empty `counts` means that the run was lost to
// another coordinator; the caller sees that by m_holdsRun.
bool Coordinator::tick(std::optional<queue::QueueCounts>* counts)
{
    if (m_queue.expireLeases(m_runId) < 0)
        return false;
    // Done before anything is written: a coordinator that no longer owns the run must not write
    // into the project in this tick.
    if (!m_queue.renewCoordinator(m_runId, m_owner, m_options.leaseMs)) {
        if (!m_queue.lastError().isEmpty())
            return false;
        m_holdsRun = false;
        return true;
    }
    *counts = m_queue.counts(m_runId);
    if (!*counts)
        return false;
    showProgress(**counts);
    if (!writeFinished()) {
        // Only a lost connection counts as a queue failure. Any other write error is reported and
        // tried again at the next tick while the workers go on.
        if (m_queue.connectionLost())
            return false;
        report(m_error);
    }
    reportViews(false);
    return true;
}

void Coordinator::reportGivenUp()
{
    const auto givenUp = m_queue.jobsInState(m_runId, queue::JobState::GivenUp);
    if (!givenUp || givenUp->isEmpty())
        return;
    QStringList names;
    for (const queue::Job& job : *givenUp)
        names << QStringLiteral("job %1: %2")
                     .arg(job.ordinal)
                     .arg(queue::jobTitle(job.spec, m_context.language.message(msg::EmptyList)));
    m_view.searchesGivenUp(names);
}

CoordinatorOutcome Coordinator::run(const std::function<bool()>& stopRequested)
{
    if (!prepare())
        return CoordinatorOutcome::NotStarted;

    QStringList arguments{QStringLiteral("--worker"), QStringLiteral("--project"), m_context.proyecto.rutaPROYECTO};
    if (!m_options.queueAddress.isEmpty())
        arguments << QStringLiteral("--queue") << m_options.queueAddress;
    if (!m_options.proxiesFile.isEmpty())
        arguments << QStringLiteral("--proxies") << m_options.proxiesFile;
    WorkerPool pool(m_options.program, arguments, m_options.workers);
    pool.setOutput([this](int worker, const QString& line) { m_view.workerLine(worker, line); });
    bool workLeft = true;
    // Becomes false when no job waits or is leased, so workers that end because nothing is left
    // are not started again.
    pool.setRestartWanted([&workLeft] { return workLeft; });
    pool.start();

    queue::QueueOutage outage(
        m_queue, m_runId, m_options.leaseMs, [this](const QString& line) { report(line); },
        m_context.environment.queueOutageMs);
    CoordinatorOutcome outcome = CoordinatorOutcome::Finished;
    int idleTicks = 0;
    while (true) {
        responsiveWaitUnscaled(kTickMs);
        if (stopRequested && stopRequested()) {
            outcome = CoordinatorOutcome::Stopped;
            break;
        }
        if (outage.overLimit()) {
            m_error = QStringLiteral("The job queue %1 stayed unreachable for %2 s (limit %3 s); the run stops, "
                                     "--continue resumes it")
                          .arg(m_queue.address().displayText())
                          .arg(outage.elapsedMs() / 1000)
                          .arg(outage.limitMs() / 1000);
            report(m_error);
            outcome = CoordinatorOutcome::Stopped;
            break;
        }
        std::optional<queue::QueueCounts> counts;
        // Read from left to right: during an outage the tick is skipped unless tryAgain succeeds;
        // a failed tick goes to noteFailure, and only when that answers false is the queue's error
        // shown here.
        if ((!outage.active() || outage.tryAgain()) && !tick(&counts) && !outage.noteFailure())
            report(m_queue.lastError());
        if (!m_holdsRun) {
            m_error = QStringLiteral("Another coordinator took the run over; this one stops");
            report(m_error);
            outcome = CoordinatorOutcome::Stopped;
            break;
        }
        // Without counts workLeft keeps its last value, so a silent queue is never taken for a
        // finished one. Jobs given up are in neither number and do not hold the run open.
        if (counts) {
            workLeft = counts->waiting + counts->leased > 0;
            if (!workLeft)
                break;
        }
        // Counted whether or not the queue answered: a run whose workers are all gone ends.
        idleTicks = pool.running() > 0 ? 0 : idleTicks + 1;
        // Fifteen ticks in a row, about 15 seconds; one running worker sets the count back to 0.
        // The proxy case is tested first because the general test below would be true for it as
        // well.
        if (idleTicks >= kIdleTicksWithoutWorkers && pool.endedWithoutProxy() > 0) {
            m_error = QStringLiteral("Every proxy of the run cannot be used (unreachable, password refused or no way "
                                     "to the map site); the run stops, --continue resumes it");
            report(m_error);
            outcome = CoordinatorOutcome::NoProxy;
            break;
        }
        if (idleTicks >= kIdleTicksWithoutWorkers) {
            m_error = QStringLiteral("Every worker ended while jobs were left; --continue takes them up again");
            report(m_error);
            outcome = CoordinatorOutcome::Stopped;
            break;
        }
    }
    // Finished: the workers end on their own once they find no job. Stopped: they give their
    // jobs back and keep the places they stored.
    if (outcome == CoordinatorOutcome::Finished)
        for (int waited = 0; pool.running() > 0 && waited < kStopGraceMs / 2; waited += kTickMs)
            responsiveWaitUnscaled(kTickMs);
    // After a finished run the loop above has already waited up to 30 seconds, half the grace
    // time, for the workers to end by themselves.
    pool.stop(kStopGraceMs);
    // With the queue away nothing more can be read; what is final stays for --continue.
    if (!outage.active() || outage.tryAgain()) {
        m_queue.expireLeases(m_runId);
        // Counted afresh now that the workers are stopped: they may have stored places or given
        // jobs back since the last tick. If work is left after all, Finished becomes Stopped.
        if (const auto counts = m_queue.counts(m_runId)) {
            showProgress(*counts);
            if (outcome == CoordinatorOutcome::Finished && counts->waiting + counts->leased > 0)
                outcome = CoordinatorOutcome::Stopped;
            if (!writeFinished()) {
                report(m_error);
                outcome = CoordinatorOutcome::Stopped;
            }
            reportViews(outcome == CoordinatorOutcome::Finished);
            if (counts->givenUp > 0) {
                reportGivenUp();
                // Changed only after reportViews, which needs the outcome to be still Finished to
                // close the last summaries.
                if (outcome == CoordinatorOutcome::Finished)
                    outcome = CoordinatorOutcome::GivenUp;
            }
        } else {
            report(m_queue.lastError());
            outcome = CoordinatorOutcome::Stopped;
        }
        // Released after the last writes, so that another coordinator cannot claim the project
        // while this one is still writing to it.
        if (m_holdsRun)
            m_queue.releaseCoordinator(m_runId, m_owner);
    } else if (outcome == CoordinatorOutcome::Finished) {
        // Happens when the last tick read counts without work and then lost the connection while
        // writing: the loop ends as Finished, but the final results could not be written.
        outcome = CoordinatorOutcome::Stopped;
    }
    // Empty when the queue cannot answer; m_setAside then keeps its value and nothing is said.
    if (const auto setAside = m_queue.setAsideJobs(m_runId)) {
        m_setAside = int(setAside->size());
        for (const queue::Job& job : *setAside) {
            LocalityEntry entry;
            queue::localityEntryFromText(job.spec.locality, &entry);
            m_view.message(QStringLiteral("set aside: %1 -> %2")
                               .arg(job.spec.keywordLine, entry.locality.isEmpty() ? entry.province : entry.locality));
        }
        if (m_setAside > 0)
            m_view.message(QStringLiteral("%1 searches set aside: --continue makes them again; the places of the "
                                          "searches after the first of them wait in the queue until then")
                               .arg(m_setAside));
    }
    // Written whatever the outcome, so the data file matches the project as this run left it.
    phv::datafile::write(m_context.config, m_context.proyecto, m_options.keywords);
    return outcome;
}

} // namespace phv::workers
