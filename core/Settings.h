#pragma once
// The settings file "placeharvest.cfg" of the program folder: six CR LF lines
// ("PLACEHARVEST " + save time, "VERSION:2.9p", "[Config]", STRconfig JSON,
// "[PROYECTOINFO]", STRProyecto JSON).

#include "core/AppContext.h"
#include "common/RecordJson.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace phv::settings {

inline QString fileName()
{
    return QStringLiteral("placeharvest.cfg");
}
// inProgramFolder("placeharvest.cfg").
QString defaultPath();

// The location choices of the configuration window at the moment of saving.
struct LocationChoices
{
    QString countryText; // "NAME (CODE)"
    int communityIndex = 0;
    int provinceIndex = 0;
    int localityIndex = 0;
};

// paisCODIGO = second field of countryText split at "(", trimmed, without its last
// character ("SPAIN (ES)" -> "ES"); comunidadID/provinciaID/localidadID = the indices.
void takeLocationChoices(STRProyecto& project, const LocationChoices& choices);

// Our own choices beside the settings file, since its members are fixed: "placeharvest_export.cfg"
// in the same folder, the line "exportarPlano=1" while plain exports are chosen and the line
// "exportarColumnasExtra=1" while the place id and status columns are. read() takes them
// (0 when missing, as for a settings file older than the choice); save() writes it, or removes
// it when the choice is back at its default.
QString exportChoicesPath(const QString& settingsPath);

// Reads the file at `path` into both records. A missing or unreadable file leaves them as
// they are. After [PROYECTOINFO] nficha = 1, pagina = 1, continuar = 0; webSite = 1 always.
// Returns true when the file could be opened.
bool read(const QString& path, STRconfig& config, STRProyecto& project);
bool read(AppContext& context); // the program folder's file
// The same from the file's text (the run settings a shared run keeps in its queue).
void readText(const QString& text, STRconfig& config, STRProyecto& project);

// The six lines (CR LF after each) as written at `savedAt`; empty when a record cannot be
// serialised.
QString buildText(const STRconfig& config, const STRProyecto& project, const QDateTime& savedAt);

// Takes the location choices (when given) into the project, then replaces the file at
// `path` (temporary file + rename). On failure shows message 16 / 17 of `language` through
// `dialogs` and returns false.
bool save(const QString& path, const STRconfig& config, STRProyecto& project, const LanguageTable& language,
          UserDialogs& dialogs, const std::optional<LocationChoices>& choices = std::nullopt);
bool save(AppContext& context, const std::optional<LocationChoices>& choices = std::nullopt);

} // namespace phv::settings
