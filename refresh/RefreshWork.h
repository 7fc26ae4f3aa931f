#pragma once
// The refreshed project while the refresh runs: a project folder of its own
// (workFolder(), StateSwap.h) started from the saved project's data file, so that the run
// makes the project's own searches again (keywords, localities or area, options) as a
// continued run from their beginning.

#include <QString>
#include <QStringList>

namespace phv::refresh {

// A saved project's folder from PROJECT as the user names it: a bare name is a project of
// savedProjectsFolder, else (or when there is none by that name) a folder holding a data
// file. Empty when neither is.
QString resolveProject(const QString& project, const QString& savedProjectsFolder);

// Starts the work folder afresh (an old one removed): the project's data file with the run
// position at its start and no places, its area file. `keywords` gets the project's keyword
// text. False with the reason when the project cannot be read or the folder made.
bool startWorkFolder(const QString& projectFolder, QString* keywords, QString* error = nullptr);

// The window opens a project by its last part: the work folder's first part, empty but for
// the marker and the column headers, when it has none yet.
bool makeFirstPart(const QString& projectFolder, const QStringList& headers, QString* error = nullptr);

// The work folder left by a stopped or killed refresh: its keyword text. False when there is
// none to continue.
bool workToContinue(const QString& projectFolder, QString* keywords, QString* error = nullptr);

// After a finished run of the work folder: the change report (changes.jsonl, in the work
// folder first) and the swap that makes the refreshed state the project, the previous one
// kept under history/<stamp>/. `counts` gets the report's line of counts.
bool finishRefresh(const QString& projectFolder, const QString& stamp, QString* counts, QString* error = nullptr);

// A stamp for history/: the time now (UTC), "yyyyMMdd-hhmmss".
QString stampNow();

} // namespace phv::refresh
