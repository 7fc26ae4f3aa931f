// JobQueue: the runs themselves - the run of a project folder, its settings text, the run with
// work left - and the coordinator's written position.

#include "queue/JobQueueShared.h"

namespace phv::queue {

using namespace detail;

// Finds or creates the run of a folder. The insert does nothing when the folder already has a run,
// which keeps its id and creation time, and the select then fetches the id in both cases. Callers
// must check for 0, which means failure.
qint64 JobQueue::openRun(const QString& projectFolder)
{
    if (projectFolder.isEmpty()) {
        fail(QStringLiteral("A run needs a project folder"), {});
        return 0;
    }
    if (write(QStringLiteral("INSERT INTO runs (project_folder, created) VALUES (?, %1) "
                             "ON CONFLICT (project_folder) DO NOTHING")
                  .arg(nowMs()),
              {projectFolder}) < 0)
        return 0;
    bool ok = false;
    const auto row = selectRow(QStringLiteral("SELECT id FROM runs WHERE project_folder = ?"), {projectFolder}, &ok);
    return row ? row->value(0).toLongLong() : 0;
}

// Each run has one settings row, so a second call replaces the text instead of adding to it.
bool JobQueue::setRunSettings(qint64 runId, const QString& settingsText)
{
    m_error.clear();
    return write(QStringLiteral("INSERT INTO run_settings (run_id, settings) VALUES (?, ?) "
                                "ON CONFLICT (run_id) DO UPDATE SET settings = excluded.settings"),
                 {runId, settingsText}) >= 0;
}

std::optional<QString> JobQueue::runSettings(qint64 runId)
{
    m_error.clear();
    bool ok = false;
    const auto row = selectRow(QStringLiteral("SELECT settings FROM run_settings WHERE run_id = ?"), {runId}, &ok);
    if (!ok)
        return std::nullopt;
    // A missing row is reported as an error, unlike in writtenPosition, because workers cannot
    // harvest without the settings.
    if (!row) {
        fail(QStringLiteral("The run has no settings for its workers"), {});
        return std::nullopt;
    }
    return row->value(0).toString();
}

// Picks the lowest run id that still has a waiting or leased job. Leased jobs count as well, so a
// run whose last jobs are in workers' hands is still returned. nullopt covers both "no such run"
// and a failed query.
std::optional<RunInfo> JobQueue::runWithWork()
{
    m_error.clear();
    bool ok = false;
    const auto row = selectRow(QStringLiteral("SELECT r.id, r.project_folder FROM runs r WHERE EXISTS (SELECT 1 FROM "
                                              "jobs j WHERE j.run_id = r.id AND j.state IN ('waiting', 'leased')) "
                                              "ORDER BY r.id LIMIT 1"),
                               {}, &ok);
    if (!row)
        return std::nullopt;
    return RunInfo{row->value(0).toLongLong(), row->value(1).toString()};
}

// nullopt alone does not tell a run without a position from a failed query; the caller has to look
// at ok. ProjectWriter::startPosition depends on this, since it begins from the project's own
// state only when the query worked and found no row.
std::optional<WrittenPosition> JobQueue::writtenPosition(qint64 runId, bool* ok)
{
    m_error.clear();
    const auto row = selectRow(QStringLiteral("SELECT job_ordinal, place_ordinal, written, part_number, part_rows, "
                                              "stored_before FROM written_positions WHERE run_id = ?"),
                               {runId}, ok);
    if (!row)
        return std::nullopt;
    WrittenPosition position;
    // The two ordinals form the cursor that places() continues after, so they name the last place
    // written, not the next one.
    position.cursor = PlaceCursor{row->value(0).toInt(), row->value(1).toInt()};
    position.written = row->value(2).toLongLong();
    position.partNumber = row->value(3).toInt();
    position.partRows = row->value(4).toInt();
    position.storedBefore = row->value(5).toLongLong();
    return position;
}

// Inserts the run's row or replaces all its values in one statement, so the cursor and the counts
// belonging to it cannot get out of step.
bool JobQueue::setWrittenPosition(qint64 runId, const WrittenPosition& position)
{
    m_error.clear();
    return write(QStringLiteral("INSERT INTO written_positions (run_id, job_ordinal, place_ordinal, written, "
                                "part_number, part_rows, stored_before) VALUES (?, ?, ?, ?, ?, ?, ?) "
                                "ON CONFLICT (run_id) DO UPDATE SET job_ordinal = excluded.job_ordinal, "
                                "place_ordinal = excluded.place_ordinal, written = excluded.written, "
                                "part_number = excluded.part_number, part_rows = excluded.part_rows, "
                                "stored_before = excluded.stored_before"),
                 {runId, position.cursor.jobOrdinal, position.cursor.placeOrdinal, position.written,
                  position.partNumber, position.partRows, position.storedBefore}) >= 0;
}

} // namespace phv::queue
