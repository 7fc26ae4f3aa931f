#pragma once
// Where to search: the country, region ("comunidad"), province and locality choices of the
// configuration window as plain item lists with a selected index each, and the locality list
// that a search run builds from them. The window shows these lists; it keeps no copy of its own.
//
// Region and province lists start with the "all" text; the locality list starts with the
// "do not use" text and then the "all" text, so a stored locality index means: 0 = one search
// per province, 1 = every locality, 2 or more = that one locality.

#include "core/CountryData.h"
#include "common/ProgramFolder.h"
#include "common/Records.h"

#include <QString>
#include <QStringList>
#include <QVector>

class LanguageTable;
namespace phv {
class UserDialogs;
}

// The fixed entries of the choices (messages 44 and 45 of the language table).
struct LocationTexts
{
    QString all = QStringLiteral("- TODAS -");
    QString noUse = QStringLiteral("- NO USAR -");
    QString countryNotSupported = QStringLiteral("Código de País no soportado:");

    static LocationTexts fromLanguage(const LanguageTable& language);
};

enum class LocationLevel { Region, Province, Locality };

// One place of a run's locality list.
struct LocalityEntry
{
    QString locality;
    QString province;
    QString region;
    qint32 population = 0;
    QString country;
    // From the country data; without them a saturated search cannot be made over the locality's area.
    bool located = false;
    double latitude = 0;
    double longitude = 0;
};

class LocationChoices
{
public:
    void setTexts(const LocationTexts& texts) { m_texts = texts; }
    const LocationTexts& texts() const { return m_texts; }

    // --- the country choice ---
    // Reads the country list of the program folder into the country choice and selects entry 0
    // (none when the list is empty).
    void refreshCountries(const QString& programFolder = phv::programFolder());
    void setCountries(const QStringList& choiceTexts);
    const QStringList& countries() const { return m_countries; }
    int countryIndex() const { return m_countryIndex; }
    QString countryText() const { return m_countries.value(m_countryIndex); }

    // Loads the data of the country named by a choice text ("SPAIN (ES)") and fills the three
    // choices, each with entry 0 selected; sets habitantesMaximo to 0 (the population filter
    // starts cleared). A code without a data file larger than 9 bytes shows the error box
    // "Código de País no soportado: CODE", keeps the old data and choices and returns false.
    bool loadCountry(const QString& choiceText, STRconfig& config, phv::UserDialogs& dialogs,
                     const QString& programFolder = phv::programFolder());
    const CountryData& data() const { return m_data; }

    // --- the three location choices ---
    const QStringList& items(LocationLevel level) const;
    int selected(LocationLevel level) const;
    // The text of the selected entry; empty when nothing is selected.
    QString selectedText(LocationLevel level) const;
    // Selects an entry; an index outside the list selects nothing (-1). No list is refilled.
    void select(LocationLevel level, int index);

    // Refills one choice from the loaded data: firstEntry first (for the locality choice, when
    // it is the "all" text, the "do not use" text comes before it), then each distinct name of
    // that level in order of first appearance, limited by the selected region (provinces and
    // localities) and province (localities) when those have an entry above 0 selected. Filling
    // the provinces resets the localities to their two fixed entries; filling the localities
    // with no province selected adds no names. Entry 0 ends up selected.
    void fill(LocationLevel level, const QString& firstEntry);

    // The configuration window's reactions to a change of selection; each also takes the
    // choices into the project (takeInto) and sets habitantesMaximo to 0.
    // Country: load it, select entry 0 everywhere. A country without data is refused: the
    // previous country stays chosen with its data and selections, and false is returned.
    bool chooseCountry(int index, STRconfig& config, STRProyecto& proyecto, phv::UserDialogs& dialogs,
                       const QString& programFolder = phv::programFolder());
    // Region: refill the provinces (and so reset the localities).
    void chooseRegion(int index, STRconfig& config, STRProyecto& proyecto);
    // Province: refill the localities.
    void chooseProvince(int index, STRconfig& config, STRProyecto& proyecto);
    void chooseLocality(int index, STRconfig& config, STRProyecto& proyecto);

    // Stores the country code and the three selected indices in the project
    // (paisCODIGO, comunidadID, provinciaID, localidadID).
    void takeInto(STRProyecto& proyecto) const;

    // Start-up: brings the choices back to a project's stored location. A missing paisCODIGO is
    // derived from the older paisID; the country entry with that code is selected and loaded,
    // then comunidadID, provinciaID and localidadID are selected level by level. Returns false
    // when no country entry has the code or its data cannot be loaded.
    bool restoreFrom(STRProyecto& proyecto, STRconfig& config, phv::UserDialogs& dialogs,
                     const QString& programFolder = phv::programFolder());

    // The run's locality list (empty unless loopUbicaciones is on). Sets an empty paisCODIGO
    // from paisID. Filters by the stored region and province; locality index 0 keeps the first
    // entry of each province (a province is told apart by region and name, so same-named
    // counties of different states each get their search), 1 every entry, 2+ the entries of
    // that locality (an index past the list keeps every entry). When both habitantes (0..100) and habitantesMaximo are
    // above 0, places with fewer than habitantes percent of habitantesMaximo inhabitants are left out. Writes the trace
    // line "KEYWORD_MAS_SUFIJO()".
    QVector<LocalityEntry> buildLocalityList(STRProyecto& proyecto, const STRconfig& config) const;

private:
    QStringList& itemsRef(LocationLevel level);
    int& selectedRef(LocationLevel level);
    void resetLocalities();

    LocationTexts m_texts;
    QStringList m_countries;
    int m_countryIndex = -1;
    CountryData m_data;
    QStringList m_regions;
    QStringList m_provinces;
    QStringList m_localities;
    int m_region = -1;
    int m_province = -1;
    int m_locality = -1;
};
