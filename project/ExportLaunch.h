#pragma once
// The export buttons: the export tool "phvexport_v2.dat" runs as a separate process on the
// current project folder; its progress lines are shown while the window stays responsive.

#include <QString>
#include <QStringList>

#include <functional>

struct AppContext;

namespace phv::project {

// The tool's parameters in their fixed order, each its own argument (never a shell text):
// "IDIOMA=..", "FUNCION=C|X|J|G", "RUTAPROYECTO=<folder>", "HORARIOEN1COL=0|1", "OPINIONESEN1FILA=0|1",
// then "PLANO=1" when the user chose plain exports for spreadsheets and "COLUMNASEXTRA=1" when
// the place id and status columns.
QStringList exportToolArguments(const AppContext& context, const QString& function);

// Runs the tool with function "C" (CSV), "X" (spreadsheet), "J" or "G" and returns its exit code (0 when
// it could not be started). `status` receives the progress text with its spinner. A plain choice
// changed in the tool's dialog (its line "PLANO=0|1") goes into the settings and their file.
int runExportTool(AppContext& context, const QString& function, const std::function<void(const QString&)>& status);

// The export buttons: trace lines, then the tool.
int exportToCsv(AppContext& context, const std::function<void(const QString&)>& status);
int exportToSpreadsheet(AppContext& context, const std::function<void(const QString&)>& status);
// The open formats: function "J" (JSON Lines) and "G" (GeoJSON), launched the same way.
int exportToJsonLines(AppContext& context, const std::function<void(const QString&)>& status);
int exportToGeoJson(AppContext& context, const std::function<void(const QString&)>& status);

} // namespace phv::project
