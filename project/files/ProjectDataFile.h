#pragma once
// The project data file "$phv_scrap.tmp": the configuration and run state of a project,
// four LF-separated lines ("[Config]", JSON, "[DATOS_PROYECTO]", JSON), no final LF.
// Shared by the main program and the export tool, so it works on the records directly.

#include "common/Records.h"
#include "project/files/ProjectFormat.h"

#include <QString>

namespace phv::datafile {

inline QString fileName()
{
    return projectformat::dataFileName();
}

// rutaPROYECTO + "$phv_scrap.tmp".
QString pathFor(const STRProyecto& project);

// Sets project.keywords to `keywords` trimmed, then builds the four lines. When a record
// cannot be serialised the result is "Error: CreateJSON, STRconfig: " or
// "Error: CreateJSON, STRProyecto: " alone (callers trace it).
QString buildText(const STRconfig& config, STRProyecto& project, const QString& keywords);

// True for a build result that means failure (first five characters, trimmed and
// upper-cased, are "ERROR").
bool isFailureText(const QString& text);

// Task "TMP": builds the text and replaces rutaPROYECTO + "$phv_scrap.tmp" with it
// (temporary file + rename, so a crash keeps the last good copy). False on failure, with
// the reason in `error` when given; nothing is retried.
bool write(const STRconfig& config, STRProyecto& project, const QString& keywords, QString* error = nullptr);

struct ReadResult
{
    bool configLoaded = false;
    bool projectLoaded = false;
    bool loaded() const { return configLoaded || projectLoaded; }
};

// Reads a data file. A valid [Config] object replaces `config` (cleared first), a valid
// [DATOS_PROYECTO] object replaces `project`; then rutaPROYECTO becomes the folder that
// holds the file (ending with "/") and an empty idiomaProyecto becomes `currentLanguage`.
// Invalid or empty JSON lines leave their record unchanged. The caller applies a loaded
// configuration to its windows.
ReadResult read(const QString& path, STRconfig& config, STRProyecto& project, const QString& currentLanguage);

} // namespace phv::datafile
