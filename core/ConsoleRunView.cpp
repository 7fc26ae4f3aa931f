#include "core/ConsoleRunView.h"

#include <cstdio>

namespace phv {

void printLine(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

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
    if (progress.done > progress.doneBefore)
        m_writeLine(QStringLiteral("progress: ") + progressText(m_texts, progress));
}

void ConsoleRunView::placeStored(const PlaceRecord& record, int readCount, int storedCount)
{
    m_writeLine(QStringLiteral("place: read %1, stored %2: %3").arg(readCount).arg(storedCount).arg(record.name));
}

void ConsoleRunView::runRestarting()
{
    m_writeLine(QStringLiteral("restart: the site refused to turn pages too often; continuing the run"));
}

void ConsoleRunView::searchBlocked(const QString& search, const QString& answer, const QDateTime& nextTry)
{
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

void ConsoleRunView::runEnded(double prescribedWaitMs, const RunCosts& costs)
{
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
