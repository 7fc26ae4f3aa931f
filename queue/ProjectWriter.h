#pragma once
// The coordinator's project writer: appends the final places of a run (the jobs of
// JobQueue::finishedPrefix) to the project's workbook parts and "hash.txt" in job order, with
// the same writer and layout as a single-browser run, so the export tool, the Projects window
// and --continue read the project unchanged. See docs/JOB_QUEUE.md.
//
// The written position is kept in the queue database and moved only after the rows are saved
// and their keys are in "hash.txt". A pass that finds more rows in the part than the position
// says (a writer that stopped in between) counts them as written instead of writing them again.
// Main thread only (as the workbook writer); needs no window and no browser.

#include "project/TemporaryWorkbook.h"
#include "queue/JobQueue.h"

#include <QString>

#include <functional>

struct AppContext;

namespace phv::queue {

class ProjectWriter
{
public:
    // context.proyecto.rutaPROYECTO is the project folder (ending with "/"); its counters
    // (fichasGrabadas, xlsParteNumero) follow the writing and go to the project data file.
    // The column headers come from context.language.
    ProjectWriter(JobQueue& queue, qint64 runId, AppContext& context);

    // Appends the final places not yet written. Returns how many places this pass wrote (rows
    // found written by an earlier pass included), -1 on failure with lastError().
    qint64 writeFinished();

    QString lastError() const { return m_error; }

    // Test seam: called after a part's rows are saved (RowsSaved) and after their keys reached
    // "hash.txt" (KeysWritten), before the position moves; false ends the pass there, as a crash.
    enum class Step { RowsSaved, KeysWritten };
    void setStepHook(std::function<bool(Step)> hook) { m_stepHook = std::move(hook); }

    // Told of each batch of places once it is in the project (rows and keys saved, position
    // kept), with the project row of its first place (from 0).
    void setPlacesWritten(std::function<void(const QVector<StoredPlace>&, qint64 firstRow)> placesWritten)
    {
        m_placesWritten = std::move(placesWritten);
    }

private:
    bool fail(const QString& text);
    bool startPosition(WrittenPosition* position);
    bool catchUp(WrittenPosition* position, int jobLimit, qint64* counted);
    bool openPart(const WrittenPosition& position);
    bool writeKeys(const QVector<StoredPlace>& places);
    bool keep(const WrittenPosition& position);
    void tell(const QVector<StoredPlace>& places, const WrittenPosition& before) const;

    JobQueue& m_queue;
    qint64 m_runId;
    AppContext& m_context;
    phv::project::TemporaryWorkbook m_workbook;
    std::function<bool(Step)> m_stepHook;
    std::function<void(const QVector<StoredPlace>&, qint64 firstRow)> m_placesWritten;
    QString m_error;
};

} // namespace phv::queue
