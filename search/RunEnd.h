#pragma once
// How a run ended, told the same way in the window's end box, the batch output and the trace:
// finished, stopped (by whom), or failed with its reason. Only a finished run says the data can
// be exported now.

#include "search/SearchRun.h"

#include <QString>

class LanguageTable;
struct AppContext;

namespace phv::search {

// The end box's text in the interface language.
QString runEndText(const LanguageTable& language, const RunEnd& end);

// One line for the trace and the batch output: "finished", "stopped by a signal", "failed: the
// map site cannot be reached (…)", ...
QString runEndLine(const RunEnd& end);

// The last lines of a batch run before its "project:" line: "run: " and the end line, then what
// to do next: the export command for the project after a finished run, else how
// `continueCommand` (the batch command with --continue) goes on.
QStringList batchEndLines(const AppContext& context, const RunEnd& end, const QString& continueCommand);

// `arguments` as one line a shell takes back as they are (quoted where needed).
QString shellCommand(const QStringList& arguments);

} // namespace phv::search
