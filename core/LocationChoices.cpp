/*
 * Keeps the lists and selected indexes for country, region, province and locality, and turns a
 * project's choice into the localities to search. Choosing at one level refills or resets the
 * levels below it, copies the result into the project and sets config.habitantesMaximo to 0. The
 * country list has to be set before a country can be chosen or restored. Projects hold positions
 * and not names, so their numbers fit only lists filled from the same data.
 */
#include "core/LocationChoices.h"

#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "common/LanguageTable.h"
#include "common/MessageIds.h"

#include <QFileInfo>
#include <QSet>

LocationTexts LocationTexts::fromLanguage(const LanguageTable& language)
{
    LocationTexts texts;
    texts.all = language.message(phv::msg::AllChoices);
    texts.noUse = language.message(phv::msg::DoNotUse);
    texts.countryNotSupported = language.message(phv::msg::CountryNotSupported);
    return texts;
}

void LocationChoices::refreshCountries(const QString& programFolder)
{
    setCountries(phv::country::readCountryChoices(programFolder));
}

void LocationChoices::setCountries(const QStringList& choiceTexts)
{
    m_countries = choiceTexts;
    // The first country is only marked as current; its data file is not read here.
    m_countryIndex = m_countries.isEmpty() ? -1 : 0;
}

bool LocationChoices::loadCountry(const QString& choiceText, STRconfig& config, phv::UserDialogs& dialogs,
                                  const QString& programFolder)
{
    const QString code = phv::country::codeOfChoice(choiceText);
    const QString path = phv::country::countryDataPath(code, programFolder);
    const QFileInfo info(path);
    // The file is read into a local object, so a refused country leaves m_data, the lists and the
    // selections untouched.
    CountryData loaded;
    // The path is empty when the code is not made of plain letters and digits. A file of 9 bytes
    // or less is treated like a missing one.
    if (path.isEmpty() || !info.isFile() || info.size() <= 9 || !loaded.readFile(path)) {
        dialogs.inform(QStringLiteral("Error"), m_texts.countryNotSupported + QLatin1Char(' ') + code,
                       phv::dialogs::Icon::Warning);
        return false;
    }
    m_data = loaded;
    // The levels are filled from the top down. Each fill leaves its own selection at 0, so the old
    // region and province no longer limit the levels after it. The localities end up with just
    // their two fixed entries, because no province is set.
    fill(LocationLevel::Region, m_texts.all);
    fill(LocationLevel::Province, m_texts.all);
    fill(LocationLevel::Locality, m_texts.all);
    config.habitantesMaximo = 0;
    return true;
}

QStringList& LocationChoices::itemsRef(LocationLevel level)
{
    switch (level) {
    case LocationLevel::Region:
        return m_regions;
    case LocationLevel::Province:
        return m_provinces;
    case LocationLevel::Locality:
        break;
    }
    return m_localities;
}

int& LocationChoices::selectedRef(LocationLevel level)
{
    switch (level) {
    case LocationLevel::Region:
        return m_region;
    case LocationLevel::Province:
        return m_province;
    case LocationLevel::Locality:
        break;
    }
    return m_locality;
}

const QStringList& LocationChoices::items(LocationLevel level) const
{
    // The cast lets itemsRef serve reading and writing alike; the list leaves here as const.
    return const_cast<LocationChoices*>(this)->itemsRef(level);
}

int LocationChoices::selected(LocationLevel level) const
{
    return const_cast<LocationChoices*>(this)->selectedRef(level);
}

QString LocationChoices::selectedText(LocationLevel level) const
{
    // value() gives an empty string when the selection is -1.
    return items(level).value(selected(level));
}

void LocationChoices::select(LocationLevel level, int index)
{
    // An index outside the list becomes -1 and is not moved to the nearest entry. The level's list
    // must therefore be filled before its selection is set.
    selectedRef(level) = (index >= 0 && index < items(level).size()) ? index : -1;
}

void LocationChoices::resetLocalities()
{
    // Index 0 is "do not use" and index 1 is "all", the two values that buildLocalityList treats
    // apart from named localities.
    m_localities = QStringList{m_texts.noUse, m_texts.all};
    m_locality = 0;
}

// Rebuilds one level from m_data, limited by the selections above it, and selects its first entry.
// Entry 0 of the regions and provinces is the "all" text, so only an index above 0 limits
// anything; 0 and -1 both mean no limit.
void LocationChoices::fill(LocationLevel level, const QString& firstEntry)
{
    // The constraining selections are read before anything is cleared.
    const QString region = m_region > 0 ? selectedText(LocationLevel::Region) : QString();
    const QString province = m_province > 0 ? selectedText(LocationLevel::Province) : QString();
    const bool regionSet = m_region > 0;
    const bool provinceSet = m_province > 0;

    QStringList& list = itemsRef(level);
    list.clear();
    if (!firstEntry.isEmpty()) {
        // Localities get two fixed entries, so their real names start at index 2.
        if (level == LocationLevel::Locality && firstEntry == m_texts.all)
            list << m_texts.noUse;
        list << firstEntry;
    }

    // The old localities belonged to a province selection that is about to be reset.
    if (level == LocationLevel::Province)
        resetLocalities();

    // Locality names are listed only under a chosen province; without one the fixed entries stand
    // alone.
    if (!(level == LocationLevel::Locality && !provinceSet)) {
        // Many lines can carry the same region and province. The set drops the repeats while the
        // list keeps the order of the file.
        QSet<QString> seen;
        for (const CountryEntry& entry : m_data.entries()) {
            if (level != LocationLevel::Region && regionSet && entry.region != region)
                continue;
            if (level == LocationLevel::Locality && provinceSet && entry.province != province)
                continue;
            const QString& name = level == LocationLevel::Region     ? entry.region
                                  : level == LocationLevel::Province ? entry.province
                                                                     : entry.locality;
            if (seen.contains(name))
                continue;
            seen.insert(name);
            list << name;
        }
    }
    selectedRef(level) = list.isEmpty() ? -1 : 0;
}

bool LocationChoices::chooseCountry(int index, STRconfig& config, STRProyecto& proyecto, phv::UserDialogs& dialogs,
                                    const QString& programFolder)
{
    // An index outside the list clears the country choice but leaves the loaded data, the
    // selections and the project as they are.
    if (index < 0 || index >= m_countries.size()) {
        m_countryIndex = -1;
        return false;
    }
    // A country without data leaves the previous country chosen with its selections, so
    // nothing of the refused country reaches the project or the run.
    if (!loadCountry(m_countries.at(index), config, dialogs, programFolder))
        return false;
    m_countryIndex = index;
    takeInto(proyecto);
    config.habitantesMaximo = 0;
    return true;
}

void LocationChoices::chooseRegion(int index, STRconfig& config, STRProyecto& proyecto)
{
    select(LocationLevel::Region, index);
    // This fill also resets the localities, so both lower levels stand at 0 before takeInto copies
    // them.
    fill(LocationLevel::Province, m_texts.all);
    select(LocationLevel::Locality, 0);
    takeInto(proyecto);
    config.habitantesMaximo = 0;
}

void LocationChoices::chooseProvince(int index, STRconfig& config, STRProyecto& proyecto)
{
    select(LocationLevel::Province, index);
    // The refill follows the selection, because fill reads the chosen province as its filter.
    fill(LocationLevel::Locality, m_texts.all);
    takeInto(proyecto);
    config.habitantesMaximo = 0;
}

void LocationChoices::chooseLocality(int index, STRconfig& config, STRProyecto& proyecto)
{
    select(LocationLevel::Locality, index);
    takeInto(proyecto);
    config.habitantesMaximo = 0;
}

void LocationChoices::takeInto(STRProyecto& proyecto) const
{
    proyecto.paisCODIGO = phv::country::storedCodeOfChoice(countryText());
    proyecto.comunidadID = m_region;
    proyecto.provinciaID = m_province;
    proyecto.localidadID = m_locality;
}

bool LocationChoices::restoreFrom(STRProyecto& proyecto, STRconfig& config, phv::UserDialogs& dialogs,
                                  const QString& programFolder)
{
    // The derived code is written into the project and stays there even if the country is then not
    // found.
    if (proyecto.paisCODIGO.trimmed().isEmpty())
        proyecto.paisCODIGO = phv::country::codeByOlderIndex(proyecto.paisID);
    int found = -1;
    for (int i = 0; i < m_countries.size() && found < 0; ++i) {
        if (phv::country::codeOfChoice(m_countries.at(i)) == proyecto.paisCODIGO.trimmed())
            found = i;
    }
    // An unknown code returns without a message; loadCountry informs the user itself when the data
    // is refused.
    if (found < 0 || !loadCountry(m_countries.at(found), config, dialogs, programFolder))
        return false;
    m_countryIndex = found;
    // The order matters. Each selection must be set before the level below is filled, as it limits
    // that level, and after its own level is filled, as fill sets the index to 0 and select checks
    // it against the list's size.
    select(LocationLevel::Region, proyecto.comunidadID);
    fill(LocationLevel::Province, m_texts.all);
    select(LocationLevel::Province, proyecto.provinciaID);
    fill(LocationLevel::Locality, m_texts.all);
    select(LocationLevel::Locality, proyecto.localidadID);
    return true;
}

// Reads the indexes from the project and not from the current selections; only the item lists and
// m_data come from this object. The result keeps the order of the data file.
QVector<LocalityEntry> LocationChoices::buildLocalityList(STRProyecto& proyecto, const STRconfig& config) const
{
    phv::trace::line(QStringLiteral("KEYWORD_MAS_SUFIJO()"), -1);
    QVector<LocalityEntry> list;
    if (!config.loopUbicaciones)
        return list;

    if (proyecto.paisCODIGO.trimmed().isEmpty())
        proyecto.paisCODIGO = phv::country::codeByOlderIndex(proyecto.paisID);
    QString country;
    for (const QString& choice : m_countries) {
        // Compared through the same function that takeInto stores the code with. The country name
        // stays empty when no choice matches.
        if (phv::country::storedCodeOfChoice(choice) == proyecto.paisCODIGO) {
            country = phv::country::nameOfChoice(choice);
            break;
        }
    }

    // An index of -1 also gives an empty text through value(), which lifts the filter just as 0
    // does.
    const QString region = proyecto.comunidadID != 0 ? m_regions.value(proyecto.comunidadID) : QString();
    const QString province = proyecto.provinciaID != 0 ? m_provinces.value(proyecto.provinciaID) : QString();
    // Locality index 0 takes one entry for each province, 1 takes every locality that passes the
    // filters, and from 2 on only the named one is taken.
    const bool onePerProvince = proyecto.localidadID == 0;
    const QString locality =
        onePerProvince ? QString() : (proyecto.localidadID == 1 ? QString() : m_localities.value(proyecto.localidadID));

    qint64 minimumPopulation = 0;
    // habitantes is a percentage, capped at 100: a maximum of 50000 with 10 gives at least 5000
    // inhabitants. The 64-bit product cannot overflow. If either value is 0, the minimum stays 0.
    if (config.habitantes > 0 && config.habitantesMaximo > 0)
        minimumPopulation = qint64(config.habitantesMaximo) * qMin(config.habitantes, 100) / 100;

    QSet<QString> provincesTaken;
    for (const CountryEntry& entry : m_data.entries()) {
        if (!region.isEmpty() && entry.region != region)
            continue;
        if (!province.isEmpty() && entry.province != province)
            continue;
        // Tested before a province is marked as taken, so a locality that is too small does not
        // use up its province's single place.
        if (entry.population < minimumPopulation)
            continue;
        if (onePerProvince) {
            // The region is part of the key, so provinces of the same name in two regions count
            // separately.
            const QString key = entry.region + QLatin1Char('\t') + entry.province;
            if (provincesTaken.contains(key))
                continue;
            provincesTaken.insert(key);
        } else if (!locality.isEmpty() && entry.locality != locality) {
            continue;
        }
        list.append({entry.locality, entry.province, entry.region, entry.population, country, entry.located,
                     entry.latitude, entry.longitude});
    }
    return list;
}
