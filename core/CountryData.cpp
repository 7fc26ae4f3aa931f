/*
 * Locates, prepares and reads the country files. The path functions build on dataFolder, and
 * ensureCountryList and moveCountryDataFiles bring that folder into shape. The choice functions
 * turn list lines into "NAME (CODE)" texts and take such texts apart again. Parsed data lives only
 * in a CountryData object, where each readText replaces it whole.
 */
#include "core/CountryData.h"

#include "common/AtomicFile.h"
#include "common/TextUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

#include <limits>

namespace phv::country {

QString dataFolder(const QString& programFolder)
{
    return programFolder + QStringLiteral("paises/");
}

QString countryListPath(const QString& programFolder)
{
    return dataFolder(programFolder) + QStringLiteral("countrylist.txt");
}

QString countryDataPath(const QString& code, const QString& programFolder)
{
    static const QRegularExpression plainCode(QStringLiteral("^[A-Za-z0-9]+$"));
    if (!plainCode.match(code).hasMatch())
        return {};
    return dataFolder(programFolder) + code + QStringLiteral(".dat");
}

QStringList defaultCountryList()
{
    return {QStringLiteral("SPAIN, ES"),          QStringLiteral("FRANCE, FR"),    QStringLiteral("UNITED STATES, US"),
            QStringLiteral("UNITED KINGDOM, UK"), QStringLiteral("AUSTRALIA, AU"), QStringLiteral("CANADA, CA"),
            QStringLiteral("GERMANY, DE"),        QStringLiteral("IRELAND, IE"),   QStringLiteral("ITALY, IT"),
            QStringLiteral("MEXICO, MX"),         QStringLiteral("SWEDEN, SE"),    QStringLiteral("SWITZERLAND, CH"),
            QStringLiteral("BRAZIL, BR"),         QStringLiteral("ROMANIA, RO"),   QStringLiteral("PORTUGAL, PT"),
            QStringLiteral("ARGENTINA, AR"),      QStringLiteral("CHILE, CL"),     QStringLiteral("COLOMBIA, CO")};
}

bool ensureCountryList(const QString& programFolder)
{
    // The folder has to exist before the list can be written into it. The result is not tested
    // here, because a missing folder shows up as a failed write below.
    QDir().mkpath(dataFolder(programFolder));
    const QString path = countryListPath(programFolder);
    const QFileInfo info(path);
    if (info.exists() && info.size() > 6)
        return true;
    const QByteArray text = (defaultCountryList().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return phv::writeFileAtomically(path, text);
}

int moveCountryDataFiles(const QString& programFolder)
{
    // Only these codes are looked for, so other ".dat" files in the program folder stay where they
    // are.
    const QStringList codes =
        QStringLiteral("CA|AU|FR|ES|DE|IT|IE|MX|UK|SE|US|CH|BR|RO|PT|AR|CL|CO").split(QLatin1Char('|'));
    int moved = 0;
    for (const QString& code : codes) {
        const QString loose = programFolder + code + QStringLiteral(".dat");
        const QFileInfo info(loose);
        // This test comes before the removal below, so an empty leftover file cannot replace a
        // filled copy in the data folder.
        if (!info.isFile() || info.size() <= 1)
            continue;
        QDir().mkpath(dataFolder(programFolder));
        const QString target = countryDataPath(code, programFolder);
        // QFile::rename does not overwrite an existing file, so the old copy has to go first.
        QFile::remove(target);
        if (QFile::rename(loose, target))
            ++moved;
    }
    return moved;
}

QStringList countryChoicesFromText(const QString& listText)
{
    QStringList choices;
    QString text = listText;
    // Pairs are replaced before single CRs; the other order would turn each CR LF into two line
    // ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed().toUpper();
        const QStringList fields = line.split(QLatin1Char(','));
        // value() gives an empty string for a missing field, so a line without a comma has no code
        // and is skipped below.
        const QString name = fields.value(0).trimmed();
        QString code = fields.value(1).trimmed();
        if (name == QStringLiteral("PORTUGAL") && code == QStringLiteral("PO"))
            code = QStringLiteral("PT");
        if (name.isEmpty() || code.isEmpty())
            continue;
        choices << name + QStringLiteral(" (") + code + QLatin1Char(')');
    }
    return choices;
}

QStringList readCountryChoices(const QString& programFolder)
{
    QFile file(countryListPath(programFolder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return countryChoicesFromText(QString::fromUtf8(file.readAll()));
}

QString codeOfChoice(const QString& choiceText)
{
    const int open = choiceText.indexOf(QLatin1Char('('));
    if (open < 0)
        return {};
    // Without a ")" the length -1 takes everything to the end: "SPAIN (ES" gives "ES".
    const int close = choiceText.indexOf(QLatin1Char(')'), open + 1);
    return choiceText.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
}

QString storedCodeOfChoice(const QString& choiceText)
{
    const int open = choiceText.indexOf(QLatin1Char('('));
    if (open < 0)
        return {};
    // Trimming first makes the ")" the last character even when blanks follow it: "SPAIN (ES ) "
    // becomes "ES )", then "ES".
    const QString rest = choiceText.mid(open + 1).trimmed();
    return rest.left(rest.size() - 1).trimmed();
}

QString nameOfChoice(const QString& choiceText)
{
    const int open = choiceText.indexOf(QLatin1Char('('));
    return (open < 0 ? choiceText : choiceText.left(open)).trimmed();
}

QString codeByOlderIndex(int paisID)
{
    static const char* const codes[] = {"FR", "US", "UK", "AU", "CA", "DE", "IE",
                                        "IT", "MX", "SE", "CH", "BR", "PT", "RO"};
    // The array starts at index 2: 2 gives codes[0], "FR", and 15 gives codes[13], "RO". A change
    // to the array has to keep these bounds in step.
    if (paisID >= 2 && paisID <= 15)
        return QString::fromLatin1(codes[paisID - 2]);
    return QStringLiteral("ES");
}

} // namespace phv::country

namespace {

// Clamps instead of wrapping: 3000000000 becomes 2147483647.
qint32 toInt32(qint64 value)
{
    if (value > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (value < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

} // namespace

bool CountryData::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray content = file.readAll();
    // The three bytes of a UTF-8 byte order mark are dropped, so they cannot end up in the first
    // locality's name.
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    readText(QString::fromUtf8(content));
    return true;
}

void CountryData::readText(const QString& text)
{
    clear();
    // The pair stands first among the alternatives, so CR LF counts as one line end.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // A final line end closes the last line; it does not open an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    m_entries.reserve(lines.size());
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // split gives at least one field even for an empty line, so first() has something to
        // return. A maximum line adds no entry, and when there are several the last one counts.
        if (fields.first().trimmed() == QStringLiteral("MAXPOBGENERAL")) {
            m_maximumPopulation = toInt32(phv::text::integerValue(fields.value(1)));
            continue;
        }
        CountryEntry entry;
        entry.locality = phv::text::turnName(fields.value(0));
        entry.province = phv::text::turnName(fields.value(1));
        entry.region = phv::text::turnName(fields.value(2));
        if (fields.size() > 3)
            entry.population = toInt32(phv::text::integerValue(fields.at(3).trimmed()));
        // Coordinates need both fields: a line of five fields keeps its population but stays
        // unlocated.
        if (fields.size() > 5) {
            bool latOk = false;
            bool lngOk = false;
            entry.latitude = fields.at(4).trimmed().toDouble(&latOk);
            entry.longitude = fields.at(5).trimmed().toDouble(&lngOk);
            // Both numbers must parse and lie on the globe. A "nan" may parse, but it fails the
            // comparisons.
            entry.located = latOk && lngOk && std::fabs(entry.latitude) <= 90.0 && std::fabs(entry.longitude) <= 180.0;
            // Latitude 95 with longitude 3 leaves 0 and 0, so no half of a refused pair remains.
            if (!entry.located)
                entry.latitude = entry.longitude = 0;
        }
        m_entries.append(entry);
    }
}

void CountryData::clear()
{
    m_entries.clear();
    m_maximumPopulation = 0;
}
