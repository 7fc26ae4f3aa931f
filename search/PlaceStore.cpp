#include "search/PlaceStore.h"

#include "core/RunView.h"
#include "browser/BrowserSession.h"
#include "project/files/DuplicateKeys.h"
#include "common/MessageIds.h"
#include "common/PlaceRecord.h"
#include "email/EmailWorkers.h"
#include "geo/Area.h"
#include "project/TemporaryWorkbook.h"
#include "project/files/WorkbookParts.h"
#include "search/CoordinatesReader.h"
#include "search/PlaceHarvester.h"
#include "search/PlaceSink.h"
#include "search/ReviewsReader.h"
#include "search/SearchContext.h"
#include "search/SearchRun.h"

namespace phv::search {

void showRow(RecordLines& lines, RunView& view, int row, const PlaceRecord& record, bool grow)
{
    // `row` is the record's line in the results list; in a continued run the list also holds
    // the lines of the places stored before, which have no record in the record list.
    if (row < 0)
        return;
    lines.setLine(row, phv::place::buildRecordLine(record));
    view.resultRowChanged(row, grow);
}

PlaceStore::PlaceStore(const RunParts& parts) : m_parts(parts), c(parts.res.context), s(parts.state) {}

HarvestResult PlaceStore::read(int i, const QString& resultXPath, int& row)
{
    auto& project = c.app.proyecto;
    auto& config = c.app.config;
    RecordLines& lines = m_parts.res.lines;
    if (!project.continuar)
        ++project.fichasLeidas;
    c.trace(c.message(msg::ExtractingPlace) + QLatin1Char(' ') + QString::number(project.fichasLeidas), 6);
    m_parts.res.view.setStatusLine2(c.message(msg::Page) + QLatin1Char(' ') + QString::number(s.page) +
                                    QStringLiteral(", ") + c.message(msg::Place) + QLatin1Char(' ') +
                                    QString::number(i) + QStringLiteral(", ") + c.message(msg::Read) +
                                    QLatin1Char(' ') + QString::number(project.fichasLeidas));
    c.wait(5);

    c.trace(QStringLiteral("addElement() #1"), 6);
    PlaceRecord fresh;
    fresh.rowNumber = s.rowCounter;
    row = lines.appendRecord(fresh);
    PlaceRecord& record = lines.records.back();
    c.trace(QStringLiteral("addElement() #1B"), 6);
    showRow(lines, m_parts.res.view, row, record, true);
    c.trace(QStringLiteral("mapsDatos2ListaVirtual() #1"), 6);

    const QString categoryLocator = run::indexed(run::PlaceCategory, i);
    if (c.page.exists(categoryLocator))
        record.category = c.page.text(categoryLocator).trimmed();
    m_parts.res.view.setDuplicateMarkVisible(false);
    c.wait(1);
    s.placeInProgress = true;

    const HarvestResult result =
        m_parts.res.harvester.harvestPlace(i, resultXPath, s.singlePlacePage, s.linkMode, record);
    if (result != HarvestResult::Ok)
        return result;
    s.consecutiveDuplicates = 0;
    record.rowNumber = s.rowCounter;
    const QString coordinates = readCoordinates(c);
    record.latitude = coordinates.section(QLatin1Char('|'), 0, 0);
    record.longitude = coordinates.section(QLatin1Char('|'), 1, 1);
    if (outsideArea(record)) {
        c.trace(QStringLiteral("Fuera del área: ") + record.name, 4);
        return HarvestResult::Failed;
    }
    showRow(lines, m_parts.res.view, row, record, false);
    m_parts.res.view.setFirstColumnTitle(c.message(msg::Name) + QStringLiteral(" (") +
                                         QString::number(lines.lineCount()) + QLatin1Char(')'));
    if (config.opiniones && !c.stopRequested()) {
        c.setStatusLine1(c.message(msg::ReadingReviews) + QStringLiteral(" '") + record.name + QLatin1Char('\''));
        c.wait(10);
        record.reviewsText = readReviews(c, config.opinionesSoloPrincipales, config.opinionesSoloConComentario);
        showRow(lines, m_parts.res.view, row, record, false);
        c.wait(0);
    }
    return result;
}

bool PlaceStore::keepKnown(int i, const PlaceRecord& known)
{
    int32_t key = 0;
    if (c.keys.isDuplicate(known.name, known.address, &key))
        return true;
    RecordLines& lines = m_parts.res.lines;
    PlaceRecord record = known;
    record.rowNumber = s.rowCounter;
    record.writtenMark = 0;
    record.hash = key;
    const int row = lines.appendRecord(record);
    showRow(lines, m_parts.res.view, row, lines.records.back(), true);
    c.keys.add(key, false, c.app.proyecto.rutaPROYECTO);
    s.consecutiveDuplicates = 0;
    c.trace(QStringLiteral("Conocida, sin abrir: ") + record.name, 4);
    keep(i, row);
    return true;
}

void PlaceStore::keep(int i, int row)
{
    auto& project = c.app.proyecto;
    auto& config = c.app.config;
    RecordLines& lines = m_parts.res.lines;
    PlaceRecord& record = lines.records.back();
    if (c.browser.renderProcessEnded()) {
        // Read from a page whose render process ended part-way: not stored; the search goes
        // on from this place in a new browser.
        dropLastRecord(row);
        return;
    }
    if (config.email && !c.stopRequested() && m_parts.emails)
        m_parts.emails->queuePlace(record);
    // The place's position: the row in its part and the count of stored places.
    const auto movePosition = [&] {
        ++s.rowCounter;
        ++project.fichasGrabadas;
        return true;
    };
    bool rowWritten = false;
    if (!record.writtenMark && !c.stopRequested()) {
        project.nficha = i;
        const auto writeKey = [&] {
            c.keys.writePending(project.rutaPROYECTO);
            m_parts.res.view.rowWritten(record);
            return true;
        };
        rowWritten =
            m_parts.res.places.placeStored(record, {writeKey, movePosition}) != phv::project::StoreStep::WriteRow;
    }
    // Stopped before the row reached the workbook: the place stays in progress and is
    // neither counted nor shown as stored. The end of the run discards it with its e-mail
    // entry and pending key, and continuing harvests it again.
    if (!rowWritten && !record.writtenMark && c.stopRequested())
        return;
    if (!config.email) {
        c.setStatusLine1(c.message(msg::SavingPlace) + QStringLiteral(" '") + record.name + QLatin1Char('\''));
        c.wait(10);
        if (!c.stopRequested())
            record.writtenMark = 1;
        phv::place::shortenForDisplay(record, config.opiniones, config.iframe);
        showRow(lines, m_parts.res.view, row, record, false);
        project.nficha = i;
    }
    showRow(lines, m_parts.res.view, row, record, false);
    // A row its e-mail already rewrote, or one whose save failed (it stays in the open book and
    // the next save keeps it), still takes its place.
    if (!rowWritten)
        movePosition();
    ++s.storedForLocality;
    m_parts.res.view.setTotalText(QString::number(project.fichasGrabadas));
    m_parts.res.view.placeStored(record, project.fichasLeidas, project.fichasGrabadas);
    // With e-mails on the written mark comes only with the e-mail; the row is what counts.
    s.placeInProgress = !rowWritten && !record.writtenMark;
    if (driftEndsSearch(record))
        s.searchGoingOn = false;
    if (phv::projectformat::partIsFull(s.rowCounter))
        startNextPart();
}

void PlaceStore::reject(int row, HarvestResult result)
{
    // A rejected place still tells where the list has drifted to.
    if (driftEndsSearch(m_parts.res.lines.records.back()))
        s.searchGoingOn = false;
    if (result == HarvestResult::Duplicate) {
        ++s.consecutiveDuplicates;
        ++s.totalDuplicates;
        m_parts.res.view.setDuplicateMarkVisible(true);
        c.wait(1);
    }
    dropLastRecord(row);
}

void PlaceStore::forget(int row)
{
    // read() counted the place as read; a continued run's skipped places were never counted.
    if (!c.app.proyecto.continuar)
        c.app.proyecto.fichasLeidas = std::max(0, c.app.proyecto.fichasLeidas - 1);
    dropLastRecord(row);
}

void PlaceStore::dropLastRecord(int row)
{
    RecordLines& lines = m_parts.res.lines;
    c.keys.dropPending();
    lines.records.pop_back();
    if (lines.lines.size() > row)
        lines.lines.resize(row);
    m_parts.res.view.setResultRowCount(row);
    s.placeInProgress = false;
}

bool PlaceStore::outsideArea(const PlaceRecord& record) const
{
    if (!s.area)
        return false;
    bool latOk = false;
    bool lngOk = false;
    const geo::GeoPoint point{record.latitude.toDouble(&latOk), record.longitude.toDouble(&lngOk)};
    // A place without coordinates was listed by a view that touches the area: it is kept.
    return latOk && lngOk && !s.area->contains(point);
}

bool PlaceStore::driftEndsSearch(const PlaceRecord& record)
{
    const bool localityEnds = s.localityDrift.armed() && s.localityDrift.observe(record.locality);
    const bool provinceEnds = s.provinceDrift.armed() && s.provinceDrift.observe(record.province);
    return localityEnds || provinceEnds;
}

// The full part is closed and the next one started; the e-mails of its places come first.
void PlaceStore::startNextPart()
{
    s.rowCounter = 0;
    if (m_parts.emails)
        m_parts.emails->drain();
    if (m_parts.res.job) {
        m_parts.res.lines.clear(); // a worker's job has no parts; its places went to its sink
        return;
    }
    auto& writer = m_parts.res.workbook;
    writer.close();
    phv::project::startWorkbookPart(c.app, writer, m_parts.res.lines, false, phv::place::headerTexts(c.app.language),
                                    [this] { m_parts.res.view.rebuildResults(); });
}

} // namespace phv::search
