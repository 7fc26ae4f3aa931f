#pragma once
// The start-up steps every form of the program shares (the windows, batch runs, workers, the
// coordinator), in one order: the program folder's project folders, its country data (dropped
// country files moved into paises/, the country list written when missing), the settings, the
// map-site and update addresses and the interface language, read into one context. A way of
// running that skipped one would run differently (no country list: no locality loop).

#include "core/AppContext.h"

#include <QStringList>

class LocationChoices;

namespace phv {

// Reads the settings, "endpoints.json" and the interface language of the program folder into
// `context` (the windowed program's start-up steps 7, 9 and 10); returns the problems found in
// "endpoints.json" (the defaults stand in for what is wrong there).
QStringList readProgramFolder(AppContext& context);

// The program folder's own preparation, before anything is read from it: "Projects/" and
// "TempPRJ/", then the country data ("CODE.dat" files dropped into the folder moved into
// "paises/", "paises/countrylist.txt" written when missing).
void prepareProgramFolderData(const QString& programFolder);

// The start-up of every way of running: prepareProgramFolderData, the setting defaults, then
// readProgramFolder. Returns the problems found in "endpoints.json".
QStringList loadProgramContext(AppContext& context);

// A new trace file for a windowless run, starting with the problems loadProgramContext found.
void openRunTrace(const AppContext& context, const QStringList& problems);

// The keyword file of a batch run, trimmed; empty when it is missing, unreadable or blank, and
// then *error says which ("no keywords in FILE" for a blank one).
QString readKeywordFile(const QString& path, QString* error = nullptr);

// One warning per keyword line too long for a search address (over MaxKeywordLength
// characters): the site cuts or refuses it.
constexpr int MaxKeywordLength = 1000;
QStringList longKeywordWarnings(const QString& keywords);

// The location choices the settings kept (country, community, province, locality), with the
// texts of the context's language: what the run builds its locality list from.
void restoreLocationChoices(AppContext& context, LocationChoices& locations);

} // namespace phv
