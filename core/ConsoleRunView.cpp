#include "core/ConsoleRunView.h"

#include <cstdio>

namespace phv {

void printLine(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

ConsoleRunView::ConsoleRunView(std::function<void(const QString&)> writeLine)
    : m_writeLine(writeLine ? std::move(writeLine) : printLine)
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

void ConsoleRunView::placeStored(const PlaceRecord& record, int readCount, int storedCount)
{
    m_writeLine(QStringLiteral("place: read %1, stored %2: %3").arg(readCount).arg(storedCount).arg(record.name));
}

void ConsoleRunView::runRestarting()
{
    m_writeLine(QStringLiteral("restart: the site refused to turn pages too often; continuing the run"));
}

void ConsoleRunView::runEnded(double prescribedWaitMs, const RunCosts& costs)
{
    m_writeLine(QStringLiteral("waits: %1 ms prescribed").arg(qint64(prescribedWaitMs)));
    m_writeLine(QStringLiteral("costs: %1 page scripts, element operations %2 ms, wait overruns %3 ms, page loads %4 "
                               "ms, page reads %5 ms")
                    .arg(costs.scripts)
                    .arg(qint64(costs.elementOpsMs))
                    .arg(qint64(costs.waitOverrunMs))
                    .arg(qint64(costs.pageLoadMs))
                    .arg(qint64(costs.pageReadsMs)));
}

} // namespace phv
