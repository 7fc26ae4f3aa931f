/*
 * Keeps the language choices of the map site in one fixed table and cuts single fields out of it
 * on request. Both lookups go through the same helper, which finds an entry by position and splits
 * it at the bars, so a position outside the table yields empty text instead of an error. The table
 * is built on first use and only read afterwards.
 */
#include "core/MapSiteLanguages.h"

namespace phv {

const QStringList& mapSiteLanguages()
{
    // Position is the key: a stored index of 5 means French, so inserting or reordering entries
    // would turn saved choices into other languages; additions belong at the end.
    static const QStringList entries = {
        QStringLiteral("Spanish|es|en"),
        QStringLiteral("English|en|in"),
        QStringLiteral("English (Australian)|en-Au|in"),
        QStringLiteral("English (Great Britain)|en-GB|in"),
        QStringLiteral("German|de|in"),
        QStringLiteral("French|fr|en"),
        QStringLiteral("Albanian|sq|në"),
        QStringLiteral("Arabic|ar| في"),
        QStringLiteral("Argentina|es-AR|en"),
        QStringLiteral("Basque|eu|,"),
        QStringLiteral("Belarusian|be|y"),
        QStringLiteral("Bengali|bn|,"),
        QStringLiteral("Bulgarian|bg|в"),
        QStringLiteral("Burmese|my|,"),
        QStringLiteral("Catalan|ca|a"),
        QStringLiteral("Chinese (Simlified)|zh-CN|,"),
        QStringLiteral("Chinese (Traditional)|zh-TW|,"),
        QStringLiteral("Croatian|hr|u"),
        QStringLiteral("Czech|cs|v"),
        QStringLiteral("Danish|da|i"),
        QStringLiteral("Dutch|nl|in"),
        QStringLiteral("Farsi|fa|,"),
        QStringLiteral("Filipino|fil|sa"),
        QStringLiteral("Finnish|fi|,"),
        QStringLiteral("Galician|gl|en"),
        QStringLiteral("Greek|el|στη"),
        QStringLiteral("Gujarati|gu|,"),
        QStringLiteral("Hebrew|iw|,"),
        QStringLiteral("Hindi|hi|,"),
        QStringLiteral("Hungarian|hu|,"),
        QStringLiteral("Indonesian|id|di"),
        QStringLiteral("Italian|it|a"),
        QStringLiteral("Japanese|ja| "),
        QStringLiteral("Kannada|kn| "),
        QStringLiteral("Kazakh|kk|,"),
        QStringLiteral("Korean|ko|,"),
        QStringLiteral("Kyrgyz|ky|"),
        QStringLiteral("Latvian|lv|,"),
        QStringLiteral("Lithuanian|lt|"),
        QStringLiteral("Macedonian|mk|во"),
        QStringLiteral("Malayalam|ml|"),
        QStringLiteral("Marathi|mr|"),
        QStringLiteral("México|es-459|en"),
        QStringLiteral("Norwegian|no|i"),
        QStringLiteral("Polish|pl|w"),
        QStringLiteral("Portuguese|pt|na"),
        QStringLiteral("Portuguese (Brazil)|pt-BR|na"),
        QStringLiteral("Portuguese (Portugal)|pt-PT|na"),
        QStringLiteral("Punjabi|pa|"),
        QStringLiteral("Romanian|ro|din"),
        QStringLiteral("Russian|ru|в"),
        QStringLiteral("Serbian|sr|у"),
        QStringLiteral("Slovak|sk|v"),
        QStringLiteral("Slovenian|sl|v"),
        QStringLiteral("Swedish|sv|i"),
        QStringLiteral("Tagalog|tl|"),
        QStringLiteral("Tamil|ta|"),
        QStringLiteral("Telugu|te|"),
        QStringLiteral("Thai|th|"),
        QStringLiteral("Turkish|tr|"),
        QStringLiteral("Ukrainian|uk|у"),
        QStringLiteral("Uzbek|uz|"),
        QStringLiteral("Vietnamese|vi|"),
    };
    return entries;
}

namespace {
QString field(int index, int number)
{
    // value() gives an empty string for a negative or too large index, and section() gives one for
    // an absent field. Fields count from 0: index 2 with number 1 yields "en-Au".
    return mapSiteLanguages().value(index).section(QLatin1Char('|'), number, number);
}
} // namespace

QString mapSiteLanguageCode(int index)
{
    return field(index, 1);
}

QString mapSiteLanguageConnector(int index)
{
    // Trimming turns the single space of the Japanese entry into empty text and drops the leading
    // space of the Arabic one, so a caller must add its own spacing.
    return field(index, 2).trimmed();
}

} // namespace phv
