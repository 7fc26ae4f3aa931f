#pragma once
// The trace log: one file per run (and one for start-up) in "LOGS/" of the program folder.
// The open file and the current indentation are process-wide; appending a line is
// serialised by one lock, so e-mail worker threads may trace too. It stays one log of the
// process, not a part of the application context: those threads and the low layers that trace
// (browser, project files) hold no context, and every line of a run belongs in the one file.

#include <QString>

namespace phv {
class UserDialogs;
}

namespace phv::trace {

// Closes the current trace, creates "LOGS/" when missing and a new file
// "LOGS_yyyyMMdd_hhmmss.TPlogs" whose first line is headerLabel (message 15 of the
// language table), a blank and the opening time.
void openNew(const QString& headerLabel);

// Appends one line. indentation: 0 = left margin, n > 0 = n blanks, negative = keep the
// current indentation. Dropped silently when no trace is open.
void line(const QString& text, int indentation = -1);

void close();

// Messages that no one can see (no dialogs) still end up in the trace.
void traceUnseenDialogs(UserDialogs& dialogs);

// Deletes files of "LOGS/" older than `days` (all files when days < 0), then opens a new
// trace and writes "LIMPIEZA DE ARCHIVOS DE LOGS".
void cleanUp(int days, const QString& headerLabel);

// Path of the open trace file, empty when none is open.
QString currentFile();

} // namespace phv::trace
