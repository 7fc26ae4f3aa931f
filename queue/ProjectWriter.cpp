#include "queue/ProjectWriter.h"

#include "core/AppContext.h"
#include "project/files/DuplicateKeys.h"
#include "common/PlaceRecord.h"
#include "project/files/ProjectDataFile.h"
#include "project/files/RowStore.h"
#include "project/files/WorkbookParts.h"

#include <QDir>
#include <QFileInfo>

namespace phv::queue {

namespace {

using phv::project::partPath;
using phv::projectformat::partIsFull;
using phv::projectformat::partIsPresent;
using phv::projectformat::roomInPart;

bool countRecordRows(const QString& path, int* rows, QString* error)
{
    int count = 0;
    // The callback returns true to go on to the next row. The count is handed over even when
    // reading fails, so callers have to check the result before using it.
    const bool read = phv::project::readPartRecordLines(
        path, phv::project::FirstRecordRow, false, [&count](int, const QString&) { return ++count, true; }, error);
    *rows = count;
    return read;
}

} // namespace

ProjectWriter::ProjectWriter(JobQueue& queue, qint64 runId, AppContext& context)
    : m_queue(queue), m_runId(runId), m_context(context), m_workbook(context.environment.waitScale, context.dialogs)
{}

// Returns false so that a bool method can return the call directly; writeFinished adds ", -1" to
// turn it into its own failure value.
bool ProjectWriter::fail(const QString& text)
{
    m_error = text;
    if (m_workbook.isOpen())
        m_workbook.close();
    return false;
}

qint64 ProjectWriter::writeFinished()
{
    m_error.clear();
    if (m_context.proyecto.rutaPROYECTO.isEmpty())
        return fail(QStringLiteral("The project writer has no project folder")), -1;
    const int jobLimit = m_queue.finishedPrefix(m_runId);
    if (jobLimit < 0)
        return fail(QStringLiteral("Cannot read the finished jobs: ") + m_queue.lastError()), -1;
    WrittenPosition position;
    qint64 counted = 0;
    if (!startPosition(&position) || !catchUp(&position, jobLimit, &counted))
        return -1;

    const QString folder = m_context.proyecto.rutaPROYECTO;
    QDir().mkpath(folder);
    const QStringList headers = phv::place::headerTexts(m_context.language);
    for (;;) {
        // As the run: the next part starts right after a full one, and a project always has its part.
        const bool full = partIsFull(position.partRows);
        if (full) {
            ++position.partNumber;
            position.partRows = 0;
        }
        const QString path = partPath(folder, position.partNumber);
        m_workbook.setCurrentPart(path);
        if (full || !partIsPresent(path)) {
            if (!m_workbook.create(path, headers))
                return fail(QStringLiteral("Cannot create the workbook part ") + path + QStringLiteral(": ") +
                            m_workbook.lastMessage()),
                       -1;
            if (!keep(position))
                return -1;
        }
        const auto places = m_queue.places(m_runId, position.cursor, jobLimit, roomInPart(position.partRows));
        if (!places)
            return fail(QStringLiteral("Cannot read the places: ") + m_queue.lastError()), -1;
        if (places->isEmpty())
            break;
        if (!m_workbook.isOpen() && !m_workbook.append(path))
            return fail(QStringLiteral("Cannot open the workbook part ") + path + QStringLiteral(": ") +
                        m_workbook.lastMessage()),
                   -1;
        // The rows are saved once per batch; the position moves only after the save.
        QVector<PlaceRecord> records;
        records.reserve(places->size());
        for (const StoredPlace& place : *places) {
            records.append(place.record);
            records.last().rowNumber = position.partRows + int(records.size()) - 1;
        }
        const WrittenPosition before = position;
        const auto stored = phv::project::storeRows(
            m_workbook, records,
            {[&] {
                 if (m_stepHook && !m_stepHook(Step::RowsSaved))
                     return fail(QStringLiteral("Stopped after saving the rows"));
                 return writeKeys(*places);
             },
             [&] {
                 if (m_stepHook && !m_stepHook(Step::KeysWritten))
                     return fail(QStringLiteral("Stopped after writing the keys"));
                 position.partRows += int(places->size());
                 position.cursor = PlaceCursor{places->last().jobOrdinal, places->last().placeOrdinal};
                 position.written += places->size();
                 counted += places->size();
                 return keep(position);
             }});
        if (stored == phv::project::StoreStep::WriteRow)
            return fail(m_workbook.lastMessage()), -1;
        if (stored == phv::project::StoreStep::SaveRows)
            return fail(QStringLiteral("Cannot save the workbook part ") + path + QStringLiteral(": ") +
                        m_workbook.lastMessage()),
                   -1;
        if (stored != phv::project::StoreStep::Done)
            return -1;
        tell(*places, before);
    }
    if (m_workbook.isOpen())
        m_workbook.close();
    return counted;
}

bool ProjectWriter::startPosition(WrittenPosition* position)
{
    bool ok = false;
    const auto stored = m_queue.writtenPosition(m_runId, &ok);
    if (!ok)
        return fail(QStringLiteral("Cannot read the written position: ") + m_queue.lastError());
    if (stored) {
        *position = *stored;
        return true;
    }
    // The run's first pass continues the project where it stands: its last part and row count.
    const STRProyecto& project = m_context.proyecto;
    position->partNumber = phv::project::findLastPartNumber(project.rutaPROYECTO, std::max(1, project.xlsParteNumero));
    const QString path = partPath(project.rutaPROYECTO, position->partNumber);
    QString error;
    if (partIsPresent(path) && !countRecordRows(path, &position->partRows, &error))
        return fail(QStringLiteral("Cannot read the workbook part ") + path + QStringLiteral(": ") + error);
    position->storedBefore = project.fichasGrabadas;
    return keep(*position);
}

bool ProjectWriter::catchUp(WrittenPosition* position, int jobLimit, qint64* counted)
{
    const QString folder = m_context.proyecto.rutaPROYECTO;
    QString path = partPath(folder, position->partNumber);
    if (!partIsPresent(path)) {
        if (position->partRows > 0)
            return fail(QStringLiteral("The workbook part ") + path + QStringLiteral(" is missing"));
        return true; // not made yet
    }
    int rows = 0;
    QString error;
    if (!countRecordRows(path, &rows, &error))
        return fail(QStringLiteral("Cannot read the workbook part ") + path + QStringLiteral(": ") + error);
    if (rows < position->partRows)
        return fail(QStringLiteral("The workbook part %1 holds %2 rows, fewer than the %3 written")
                        .arg(path)
                        .arg(rows)
                        .arg(position->partRows));
    int unrecorded = rows - position->partRows;
    int partNumber = position->partNumber;
    while (partIsFull(rows) && partIsPresent(partPath(folder, partNumber + 1))) {
        path = partPath(folder, ++partNumber);
        if (!countRecordRows(path, &rows, &error))
            return fail(QStringLiteral("Cannot read the workbook part ") + path + QStringLiteral(": ") + error);
        unrecorded += rows;
    }
    if (unrecorded == 0 && partNumber == position->partNumber)
        return true;
    // Rows saved by a pass that stopped before moving the position: they are the next places.
    const auto places = m_queue.places(m_runId, position->cursor, jobLimit, unrecorded);
    if (!places)
        return fail(QStringLiteral("Cannot read the places: ") + m_queue.lastError());
    if (places->size() < unrecorded)
        return fail(QStringLiteral("The workbook parts hold %1 rows more than the places written, but only %2 "
                                   "final places follow")
                        .arg(unrecorded)
                        .arg(places->size()));
    if (!writeKeys(*places))
        return false;
    const WrittenPosition before = *position;
    if (!places->isEmpty())
        position->cursor = PlaceCursor{places->last().jobOrdinal, places->last().placeOrdinal};
    position->written += unrecorded;
    position->partNumber = partNumber;
    position->partRows = rows;
    *counted += unrecorded;
    if (!keep(*position))
        return false;
    tell(*places, before);
    return true;
}

// Passes on the project's total before these places: with 1000 stored before the run and 40
// written, the callback gets 1040. An empty batch is not reported.
void ProjectWriter::tell(const QVector<StoredPlace>& places, const WrittenPosition& before) const
{
    if (m_placesWritten && !places.isEmpty())
        m_placesWritten(places, before.storedBefore + before.written);
}

// The keys of saved rows go to "hash.txt", each once: a key already there came from an
// earlier pass that stopped before moving the position.
bool ProjectWriter::writeKeys(const QVector<StoredPlace>& places)
{
    const QString folder = m_context.proyecto.rutaPROYECTO;
    DuplicateKeys keys;
    if (!keys.load(folder))
        return fail(QStringLiteral("Cannot open ") + DuplicateKeys::keyFilePath(folder));
    for (const StoredPlace& place : places) {
        // Places without a key have nothing to record.
        if (place.duplicateKey == 0 || keys.contains(place.duplicateKey))
            continue;
        if (!keys.add(place.duplicateKey, false, folder))
            return fail(QStringLiteral("Cannot write to ") + DuplicateKeys::keyFilePath(folder));
    }
    keys.close();
    return true;
}

// The position, then the project's counters as the Projects window and --continue read them.
bool ProjectWriter::keep(const WrittenPosition& position)
{
    if (!m_queue.setWrittenPosition(m_runId, position))
        return fail(QStringLiteral("Cannot keep the written position: ") + m_queue.lastError());
    STRProyecto& project = m_context.proyecto;
    // Computed from the position instead of being increased, so keeping the same position twice
    // leaves the same total.
    project.fichasGrabadas = int32_t(position.storedBefore + position.written);
    project.xlsParteNumero = position.partNumber;
    QString error;
    if (!phv::datafile::write(m_context.config, project, project.keywords, &error))
        return fail(QStringLiteral("Cannot write the project data file: ") + error);
    return true;
}

} // namespace phv::queue
