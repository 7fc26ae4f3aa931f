#pragma once
// Country data: the country list file "paises/countrylist.txt" and one data file per country,
// "paises/CODE.dat", each line "locality TAB province TAB region [TAB population [TAB latitude TAB
// longitude]]" plus an optional "MAXPOBGENERAL TAB number" line.

#include <QString>
#include <QStringList>
#include <QVector>

namespace phv::country {

// The folder of the country files inside a program folder (which ends with "/").
QString dataFolder(const QString& programFolder);
QString countryListPath(const QString& programFolder);
// "paises/CODE.dat"; empty when the code is not a plain run of letters and digits, so that a
// code taken from an edited list file can never point outside the data folder.
QString countryDataPath(const QString& code, const QString& programFolder);

// The 18 lines written into a missing country list ("SPAIN, ES" ... "COLOMBIA, CO").
QStringList defaultCountryList();

// Creates "paises/" and, when the country list is missing or at most 6 bytes long, writes the
// default list. Returns false when the list could not be written.
bool ensureCountryList(const QString& programFolder);

// Moves "CODE.dat" files (larger than 1 byte) lying in the program folder itself into
// "paises/", replacing the copy there. Returns the number of files moved.
int moveCountryDataFiles(const QString& programFolder);

// The entries of the country choice, "NAME (CODE)", from the country list file: each line
// trimmed and upper-cased, split at ","; "PORTUGAL" with "PO" becomes "PT"; lines without a
// name or a code are skipped. Empty when the file cannot be read.
QStringList readCountryChoices(const QString& programFolder);
QStringList countryChoicesFromText(const QString& listText);

// "SPAIN (ES)" -> "ES": between the first "(" and the following ")", trimmed.
QString codeOfChoice(const QString& choiceText);
// The code as stored in the project: after the first "(", trimmed, without its last character.
QString storedCodeOfChoice(const QString& choiceText);
// "SPAIN (ES)" -> "SPAIN".
QString nameOfChoice(const QString& choiceText);

// The code of an older country index (projects that stored only an index): 2 "FR" ... 15 "RO",
// anything else "ES".
QString codeByOlderIndex(int paisID);

} // namespace phv::country

struct CountryEntry
{
    QString locality;
    QString province;
    QString region;
    qint32 population = 0;
    // The locality's coordinates; lines of four fields, or with coordinates off the globe, have none.
    bool located = false;
    double latitude = 0;
    double longitude = 0;
};

// The loaded data of one country, entries in file order.
class CountryData
{
public:
    // Reads a country data file (UTF-8). Returns false, leaving the loaded data unchanged, when
    // the file cannot be opened.
    bool readFile(const QString& path);
    // The same from the content of a file.
    void readText(const QString& text);

    const QVector<CountryEntry>& entries() const { return m_entries; }
    // The "MAXPOBGENERAL" value of the file, 0 without one.
    qint32 maximumPopulation() const { return m_maximumPopulation; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear();

private:
    QVector<CountryEntry> m_entries;
    qint32 m_maximumPopulation = 0;
};
