/*
 * Turns the events of a run into text lines that open with a fixed word such as "page:" or
 * "blocked:". Event lines go through m_writeLine and the closing figures through m_writeFigure;
 * the constructor settles both, so the handlers call them without testing for a missing writer. No
 * handler keeps anything for a later call, so a line depends on its arguments and the fixed
 * wording alone.
 */
#include "core/ConsoleRunView.h"

#include <cstdio>

namespace phv {

void printLine(const QString& line)
{
    // The temporary byte array lives until the end of the full expression, so the pointer from
    // constData() stays valid through fputs.
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// An empty function counts as not given. m_writeFigure falls back to the member m_writeLine and
// not to the parameter, which may have been moved from by then; this relies on m_writeLine being
// declared, and so initialised, first.
ConsoleRunView::ConsoleRunView(std::function<void(const QString&)> writeLine,
                               std::function<void(const QString&)> writeFigure)
    : m_writeLine(writeLine ? std::move(writeLine) : printLine),
      m_writeFigure(writeFigure ? std::move(writeFigure) : m_writeLine)
{
}

void ConsoleRunView::searchStarted(const QString& keyword, const QString& placeText)
{
    m_writeLine(QStringLiteral("search: ") + keyword +
                (placeText.isEmpty() ? QString() : QStringLiteral(" -> ") + placeText));
}

void ConsoleRunView::pageStarted(int page)
{
    m_writeLine(QStringLiteral("page: ") + QString::number(page));
}

void ConsoleRunView::progressChanged(const RunProgress& progress)
{
    // With doneBefore 5, a call with done 5 prints nothing and one with done 6 prints a line.
    if (progress.done > progress.doneBefore)
        m_writeLine(QStringLiteral("progress: ") + progressText(m_texts, progress));
}

void ConsoleRunView::placeStored(const PlaceRecord& record, int readCount, int storedCount)
{
    // The name goes in last, so a "%1" inside it is not taken for a place marker.
    m_writeLine(QStringLiteral("place: read %1, stored %2: %3").arg(readCount).arg(storedCount).arg(record.name));
}

void ConsoleRunView::runRestarting()
{
    m_writeLine(QStringLiteral("restart: the site refused to turn pages too often; continuing the run"));
}

void ConsoleRunView::searchBlocked(const QString& search, const QString& answer, const QDateTime& nextTry)
{
    // One arg call with three strings replaces them in a single pass, so a "%2" inside the answer
    // or the search stays plain text.
    m_writeLine(QStringLiteral("blocked: the site is refusing this address (%1) for '%2'; next try at %3")
                    .arg(answer, search, nextTry.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}

void ConsoleRunView::searchSetAside(const QString& search, const QString& address, const QString& title)
{
    m_writeLine(QStringLiteral("unrecognised: the result page of '%1' is not recognised (%2, title \"%3\"); the "
                               "search is set aside")
                    .arg(search, address, title));
}

void ConsoleRunView::setAsideListed(const QStringList& searches)
{
    for (const QString& search : searches)
        m_writeLine(QStringLiteral("set aside: ") + search);
}

void ConsoleRunView::viewSearched(const QString& keyword, const QString& viewId, int listed, int newPlaces,
                                  bool saturated, bool split)
{
    QString line = QStringLiteral("view: %1 @ %2: %3 listed, %4 new").arg(keyword, viewId).arg(listed).arg(newPlaces);
    // split matters only for a saturated view; otherwise the line ends after the count of new
    // places.
    if (saturated)
        line += split ? QStringLiteral(", saturated, split") : QStringLiteral(", saturated at the deepest zoom");
    m_writeLine(line);
}

void ConsoleRunView::areaSearched(int views, int places, const QStringList& stillSaturated)
{
    QString line = QStringLiteral("area: %1 views, %2 places, %3 views still saturated at the deepest zoom")
                       .arg(views)
                       .arg(places)
                       .arg(stillSaturated.size());
    if (!stillSaturated.isEmpty())
        line += QStringLiteral(": ") + stillSaturated.join(QStringLiteral(", "));
    m_writeLine(line);
}

void ConsoleRunView::searchCut(const QString& search, int cap)
{
    m_writeLine(
        QStringLiteral("cut: %1: the list ended at the site's cap of %2 places; the site has more").arg(search).arg(cap));
}

void ConsoleRunView::runEnded(double prescribedWaitMs, const RunCosts& costs)
{
    // The cast drops the fraction: 1999.9 is written as 1999.
    m_writeFigure(QStringLiteral("waits: %1 ms prescribed").arg(qint64(prescribedWaitMs)));
    m_writeFigure(QStringLiteral("costs: %1 page scripts, element operations %2 ms, wait overruns %3 ms, page loads %4 "
                               "ms, page reads %5 ms")
                    .arg(costs.scripts)
                    .arg(qint64(costs.elementOpsMs))
                    .arg(qint64(costs.waitOverrunMs))
                    .arg(qint64(costs.pageLoadMs))
                    .arg(qint64(costs.pageReadsMs)));
}

} // namespace phv
