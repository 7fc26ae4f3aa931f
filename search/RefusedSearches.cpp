// The run's answers to searches the site refuses or changes: the block policy's turn, and the
// searches set aside because nobody recognised their result page (reported, saved in the
// project's list, made again by a continued run). Part of SearchRun (see SearchRun.cpp).
#include "search/SearchRun.h"

#include "common/ProgramFolder.h"
#include "core/Trace.h"
#include "search/BlockCheck.h"
#include "search/BlockPolicy.h"
#include "search/RunState.h"
#include "search/SearchAddress.h"
#include "search/SearchContext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace phv::search {

// Three separate things end a run's searches: a stop request, a block the policy answered with
// EndRun, and a page load that reached no server, noted as a non-empty siteUnreachable text. Loops
// over searches ask here before going on to the next one.
bool SearchRun::runGoesOn() const
{
    return !m_res.context.stopRequested() && !m_state->endedByBlock && m_state->siteUnreachable.isEmpty();
}

// Builds an event from the refused page, hands it to the policy and turns the answer into retry or
// not. page.block must hold a value, since it is dereferenced unchecked. False never means the
// search was made: the run is ending or stopping, and the search stays uncounted.
bool SearchRun::answerBlock(const OpenedPage& page)
{
    SearchContext& c = m_res.context;
    RunState& s = *m_state;
    // Raised before the event is filled, so with a counter at 0 the first refusal reaches the
    // policy as attempt 1 and the next as attempt 2.
    ++s.blockAttempts;
    BlockEvent event;
    event.search = s.keyword + QStringLiteral(" -> ") + s.placeText;
    event.kind = *page.block;
    event.url = page.address;
    event.attempt = s.blockAttempts;
    // A callback rather than a copied flag, so the policy can notice a stop requested while it is
    // still deciding.
    event.stopRequested = [&c] { return c.stopRequested(); };
    event.waitScale = c.app.environment.waitScale;
    c.trace(QStringLiteral("BLOQUEO: ") + blockKindText(event.kind) + QStringLiteral(" at ") + page.address +
                QStringLiteral(" for '") + event.search + QStringLiteral("'; the search is not counted"),
            2);
    BlockPolicy* policy = m_res.blockPolicy;
    if (!policy) {
        // The back-off is made at the first refusal and kept in m_backoff, so later refusals meet
        // the same object. A policy named in the resources is used instead and stays owned by
        // whoever supplied it.
        if (!m_backoff)
            m_backoff = makeBackoffPolicy();
        policy = m_backoff.get();
    }
    switch (policy->onBlocked(event, m_res.view)) {
    case BlockPolicy::Action::Retry:
        // A stop requested during the policy's turn outranks its wish to retry.
        return !c.stopRequested();
    case BlockPolicy::Action::EndRun:
        c.trace(QStringLiteral("BLOQUEO: the run ends here; a continued run makes '") + event.search +
                    QStringLiteral("' again"),
                2);
        // EndRun raises this flag without requesting a stop, which keeps a refused run apart from
        // a stopped one. The Stop action does the reverse: it requests a stop with
        // StopReason::Block and leaves the flag alone.
        s.endedByBlock = true;
        return false;
    case BlockPolicy::Action::Stop:
        c.app.run.requestStop(StopReason::Block);
        return false;
    }
    return false;
}

// Writes the page beside the current trace file, or into LOGS/ when there is none, and returns the
// path, or an empty string if the file cannot be opened or written. With a trace named run.log the
// first copy is run_unrecognised_1.html.
QString SearchRun::savePageCopy(const QString& html)
{
    const QString trace = phv::trace::currentFile();
    const QString folder = trace.isEmpty() ? phv::inProgramFolder(QStringLiteral("LOGS/"))
                                           : QFileInfo(trace).absolutePath() + QLatin1Char('/');
    QDir().mkpath(folder);
    const QString stem = (trace.isEmpty() ? QStringLiteral("LOGS_") +
                                                QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmss"))
                                          : QFileInfo(trace).completeBaseName()) +
                         QStringLiteral("_unrecognised_");
    QString path;
    // The empty path forces the first pass; after that the number rises until a name is free. With
    // copies 1 and 2 present, the third pass settles on 3, so no earlier copy is overwritten.
    for (int n = 1; path.isEmpty() || QFileInfo::exists(path); ++n)
        path = folder + stem + QString::number(n) + QStringLiteral(".html");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0)
        return {};
    return path;
}

// Expects unrecognisedPage and unrecognisedHtml in the run state to describe the page of this very
// search. A copy that could not be saved does not hold the search back: the trace then says "not
// saved".
void SearchRun::setSearchAside(const QString& keyword, int localityIndex)
{
    SearchContext& c = m_res.context;
    RunState& s = *m_state;
    SetAsideSearch item;
    item.keywordIndex = s.keywordIndex;
    // The whole keyword line is stored, not the `keyword` argument, because redoSetAsideSearches
    // compares it with the run's keyword lines.
    item.keyword = m_keywordLine;
    item.localityIndex = localityIndex;
    item.search = keyword + QStringLiteral(" -> ") + s.placeText;
    item.address = s.unrecognisedPage.address;
    item.title = s.unrecognisedPage.title;
    item.pageCopy = savePageCopy(s.unrecognisedHtml);
    const QString text = QStringLiteral("The result page of '") + item.search +
                         QStringLiteral("' is not recognised (") + item.address + QStringLiteral(", title \"") +
                         item.title + QStringLiteral("\"): the search is set aside and the run goes on");
    c.trace(QStringLiteral("PÁGINA NO RECONOCIDA: ") + text + QStringLiteral("; copy of the page: ") +
                (item.pageCopy.isEmpty() ? QStringLiteral("not saved") : item.pageCopy),
            2);
    c.setStatusLine1(text);
    m_res.view.searchSetAside(item.search, item.address, item.title);
    // An entry for the same search is overwritten where it stands, so setting a search aside twice
    // leaves one entry with the latest address, title and page copy.
    auto replaceIn = [&item](QVector<SetAsideSearch>& list) {
        for (SetAsideSearch& held : list)
            if (held.sameSearch(item)) {
                held = item;
                return;
            }
        list.append(item);
    };
    // Two lists are kept: this run's feeds the report at the end, while the project's also holds
    // entries from earlier runs and is the one written to disk.
    replaceIn(m_setAsideThisRun);
    replaceIn(m_setAsideFile);
    writeSetAsideFile();
}

void SearchRun::writeSetAsideFile()
{
    if (m_res.job)
        return; // a worker's job reports its set-aside search to the queue
    // A failed write is only traced; the list stays in memory and the run carries on.
    QString error;
    if (!writeSetAsideSearches(m_res.context.app.proyecto.rutaPROYECTO, m_setAsideFile, &error))
        m_res.context.trace(error, 2);
}

void SearchRun::redoSetAsideSearches(const QStringList& keywordLines, const QVector<LocalityEntry>& localities)
{
    SearchContext& c = m_res.context;
    auto& project = c.app.proyecto;
    RunState& s = *m_state;
    // The run's own position stays what it was: the searches made again lie before it.
    const int keywordIndex = s.keywordIndex, page = s.page, placeIndex = s.placeIndex;
    const bool continueFlag = s.continueFlag;
    const int idKeyword = project.idKeyword, localityIndex = project.LugaresEnUsoIDX;
    const int savedPage = project.pagina, savedPlace = project.nficha, continuar = project.continuar;
    const QString keywordLine = m_keywordLine;

    // Iterates over a copy, since entries are removed from m_setAsideFile inside the loop.
    const QVector<SetAsideSearch> pending = m_setAsideFile;
    for (const SetAsideSearch& item : pending) {
        if (!runGoesOn())
            break;
        // The stored index counts only if that line still holds the same text; otherwise the line
        // is looked up by its text. An entry "cafes" at index 2, with lines now "bars" and
        // "cafes", fails the size check and gets k = 1. A line that is gone gives -1, hence an
        // empty keyword and an unknown search.
        int k = item.keywordIndex;
        if (k >= keywordLines.size() || keywordLines.at(k) != item.keyword)
            k = int(keywordLines.indexOf(item.keyword));
        const QString keyword = k >= 0 ? keywordForSearch(keywordLines.at(k)) : QString();
        const bool known = !keyword.isEmpty() && item.localityIndex < localities.size();
        const int before = int(m_setAsideThisRun.size());
        if (known) {
            c.trace(QStringLiteral("PÁGINA NO RECONOCIDA: making '") + item.search + QStringLiteral("' again"), 2);
            project.idKeyword = k;
            s.keywordIndex = k;
            m_keywordLine = keywordLines.at(k);
            // A saved page and place belong to the run's own position, so a search made again must
            // not resume from them.
            s.resumePending = false;
            searchLocality(keyword, localities.at(item.localityIndex), item.localityIndex);
            if (c.stopRequested() || s.endedByBlock)
                break; // not made to its end: it stays in the list
            searchMade();
        } else {
            c.trace(QStringLiteral("PÁGINA NO RECONOCIDA: '") + item.search +
                        QStringLiteral("' is no longer among the run's searches; dropped"),
                    2);
            --m_progress.total; // counted in the run's total, but no search to make
        }
        if (!known || int(m_setAsideThisRun.size()) == before)
            m_setAsideFile.removeIf([&item](const SetAsideSearch& held) { return held.sameSearch(item); });
        // Written after each item rather than once after the loop, so the file keeps up with the
        // list if the run ends midway.
        writeSetAsideFile();
    }

    // The loop is left with break, not return, so this restoring also happens after a stop or a
    // block. Without it, the saved project position would name a search from the set-aside list.
    s.keywordIndex = keywordIndex;
    s.page = page;
    s.placeIndex = placeIndex;
    s.continueFlag = continueFlag;
    project.idKeyword = idKeyword;
    project.LugaresEnUsoIDX = localityIndex;
    project.pagina = savedPage;
    project.nficha = savedPlace;
    project.continuar = continuar;
    m_keywordLine = keywordLine;
}

// Reports this run's entries only; when it set none aside, neither the trace nor the view hears
// anything.
void SearchRun::listSetAsideSearches()
{
    if (m_setAsideThisRun.isEmpty())
        return;
    SearchContext& c = m_res.context;
    QStringList texts;
    for (const SetAsideSearch& item : m_setAsideThisRun)
        texts.append(item.search);
    c.trace(QStringLiteral("PÁGINA NO RECONOCIDA: searches set aside (a continued run makes them again): ") +
                texts.join(QStringLiteral("; ")),
            2);
    m_res.view.setAsideListed(texts);
}

} // namespace phv::search
