/*
 * Turns a RunEnd into words for the end box, for a single status line and for the closing lines of
 * a batch run. Each function switches on the outcome and reads just the fields that go with it:
 * the stop reason, the unreachable text or the set-aside searches. The batch lines build on the
 * status line and add the next step, using the shell quoting for the export command. Nothing here
 * changes the run or keeps state, so the functions can be called in any order once the RunEnd is
 * filled.
 */
#include "search/RunEnd.h"

#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "common/ProgramFolder.h"
#include "core/AppContext.h"
#include "project/ExportLaunch.h"

#include <QRegularExpression>

namespace phv::search {

namespace {

// Two line ends, which put a blank line between the parts of the box text.
const QString kParagraph = QStringLiteral("\r\n\r\n");

QString stoppedBy(StopReason reason)
{
    switch (reason) {
    case StopReason::Signal:
        return QStringLiteral("stopped by a signal");
    case StopReason::UserCancel:
        return QStringLiteral("stopped by the user");
    case StopReason::LeaseLost:
        return QStringLiteral("stopped: its job lease was lost");
    case StopReason::Block:
        return QStringLiteral("stopped: the map site refused a search");
    // Covers StopReason::None and any reason without its own wording.
    default:
        return QStringLiteral("stopped");
    }
}

} // namespace

QString runEndText(const LanguageTable& language, const RunEnd& end)
{
    // Each search brings its own leading line break, so the list can be joined straight onto the
    // heading in the SetAside case.
    QString list;
    for (const QString& search : end.setAside)
        list += QStringLiteral("\r\n") + search;
    switch (end.outcome) {
    case RunOutcome::Stopped:
    case RunOutcome::RestartRequested:
        return language.message(msg::RunStopped) + kParagraph + language.message(msg::RunStoppedAdvice);
    case RunOutcome::SiteUnreachable:
        return language.message(msg::RunFailed) + kParagraph + language.message(msg::SiteUnreachable) +
               QLatin1Char(' ') + end.unreachable + kParagraph + language.message(msg::SiteUnreachableAdvice);
    case RunOutcome::Blocked:
        return language.message(msg::RunFailed) + kParagraph + language.message(msg::SearchRefused);
    case RunOutcome::SetAside:
        return language.message(msg::RunFailed) + kParagraph + language.message(msg::SetAsideHeading) + list;
    case RunOutcome::Finished:
    case RunOutcome::NotStarted:
        break;
    }
    return language.message(msg::ProcessEnd) + kParagraph + language.message(msg::ExportNow);
}

// Stopped and RestartRequested share the stop wording, while the failures name their cause. With
// three entries in setAside the line reads "failed: 3 searches set aside, their result page was
// not recognised".
QString runEndLine(const RunEnd& end)
{
    switch (end.outcome) {
    case RunOutcome::Finished:
        return QStringLiteral("finished");
    case RunOutcome::Stopped:
    case RunOutcome::RestartRequested:
        return stoppedBy(end.stopReason);
    case RunOutcome::SiteUnreachable:
        return QStringLiteral("failed: the map site cannot be reached (") + end.unreachable + QLatin1Char(')');
    case RunOutcome::Blocked:
        return QStringLiteral("failed: the map site refused a search");
    case RunOutcome::SetAside:
        return QStringLiteral("failed: %1 searches set aside, their result page was not recognised")
            .arg(end.setAside.size());
    case RunOutcome::NotStarted:
        break;
    }
    return QStringLiteral("failed: the run could not start");
}

// Quotes by POSIX shell rules: plain words stay readable, others go between single quotes, where
// the shell expands nothing.
QString shellCommand(const QStringList& arguments)
{
    // The + demands at least one character, so an empty argument does not match and is written as
    // '' instead of vanishing from the command.
    const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    QStringList words;
    for (const QString& argument : arguments) {
        // A single quote cannot stand inside single quotes, so each one closes the string, adds an
        // escaped quote and reopens it: it's becomes 'it'\''s'. The replacement works on a copy
        // because replace() changes the string in place.
        if (plain.match(argument).hasMatch())
            words.append(argument);
        else
            words.append(QLatin1Char('\'') + QString(argument).replace(QLatin1Char('\''), QStringLiteral("'\\''")) +
                         QLatin1Char('\''));
    }
    return words.join(QLatin1Char(' '));
}

// The status line comes first for every outcome, and NotStarted gets nothing more. continueCommand
// is inserted as given, so the caller must pass it already quoted for a shell.
QStringList batchEndLines(const AppContext& context, const RunEnd& end, const QString& continueCommand)
{
    QStringList lines{QStringLiteral("run: ") + runEndLine(end)};
    switch (end.outcome) {
    case RunOutcome::Finished: {
        // The program path comes first, then the tool's arguments, then the output file.
        // rutaPROYECTO is joined to the file name with no separator, so it has to end with one.
        QStringList command{phv::helperProgramPath(QStringLiteral("phvexport_v2.dat"))};
        command += phv::project::exportToolArguments(context, QStringLiteral("X"));
        command.append(QStringLiteral("SALIDA=") + context.proyecto.rutaPROYECTO + QStringLiteral("places.xlsx"));
        // The note on other formats is added after quoting, so it is text for the reader and not
        // part of the command to paste.
        lines.append(QStringLiteral("run: now you can export the data: ") + shellCommand(command) +
                     QStringLiteral(" (FUNCION=C for CSV, J for JSON Lines, G for GeoJSON)"));
        break;
    }
    case RunOutcome::Stopped:
    case RunOutcome::RestartRequested:
        lines.append(QStringLiteral("run: ") + continueCommand + QStringLiteral(" goes on where it stopped"));
        break;
    case RunOutcome::SiteUnreachable:
        lines.append(QStringLiteral("run: check the network connection and the proxies; ") + continueCommand +
                     QStringLiteral(" makes the search again"));
        break;
    case RunOutcome::Blocked:
        lines.append(QStringLiteral("run: wait a while; ") + continueCommand +
                     QStringLiteral(" makes the search again"));
        break;
    case RunOutcome::SetAside:
        lines.append(QStringLiteral("run: ") + continueCommand + QStringLiteral(" makes them again"));
        break;
    case RunOutcome::NotStarted:
        break;
    }
    return lines;
}

} // namespace phv::search
