/*
 * Holds the language list as 'name|code|connector' texts and splits an entry when it is asked for.
 * An index is the position in the table, the same for the list of entries and for the single
 * lookup, so inserting or reordering lines changes what an index kept by a caller stands for.
 */
#include "search/MapSiteLanguages.h"

namespace phv::search {

namespace {
// Name, interface language code and the word that joins keyword and place in a query.
const char* const entries[] = {
    "Spanish|es|en",
    "English|en|in",
    "English (Australian)|en-Au|in",
    "English (Great Britain)|en-GB|in",
    "German|de|in",
    "French|fr|en",
    "Albanian|sq|në",
    "Arabic|ar| في",
    "Argentina|es-AR|en",
    "Basque|eu|,",
    "Belarusian|be|y",
    "Bengali|bn|,",
    "Bulgarian|bg|в",
    "Burmese|my|,",
    "Catalan|ca|a",
    "Chinese (Simlified)|zh-CN|,",
    "Chinese (Traditional)|zh-TW|,",
    "Croatian|hr|u",
    "Czech|cs|v",
    "Danish|da|i",
    "Dutch|nl|in",
    "Farsi|fa|,",
    "Filipino|fil|sa",
    "Finnish|fi|,",
    "Galician|gl|en",
    "Greek|el|στη",
    "Gujarati|gu|,",
    "Hebrew|iw|,",
    "Hindi|hi|,",
    "Hungarian|hu|,",
    "Indonesian|id|di",
    "Italian|it|a",
    "Japanese|ja| ",
    "Kannada|kn| ",
    "Kazakh|kk|,",
    "Korean|ko|,",
    "Kyrgyz|ky|",
    "Latvian|lv|,",
    "Lithuanian|lt|",
    "Macedonian|mk|во",
    "Malayalam|ml|",
    "Marathi|mr|",
    "México|es-459|en",
    "Norwegian|no|i",
    "Polish|pl|w",
    "Portuguese|pt|na",
    "Portuguese (Brazil)|pt-BR|na",
    "Portuguese (Portugal)|pt-PT|na",
    "Punjabi|pa|",
    "Romanian|ro|din",
    "Russian|ru|в",
    "Serbian|sr|у",
    "Slovak|sk|v",
    "Slovenian|sl|v",
    "Swedish|sv|i",
    "Tagalog|tl|",
    "Tamil|ta|",
    "Telugu|te|",
    "Thai|th|",
    "Turkish|tr|",
    "Ukrainian|uk|у",
    "Uzbek|uz|",
    "Vietnamese|vi|",
};
} // namespace

QStringList mapSiteLanguageEntries()
{
    QStringList list;
    // Some connectors are not ASCII, so the bytes are decoded as UTF-8; the source has to be saved
    // and compiled as UTF-8 for that to hold.
    for (const char* entry : entries)
        list.append(QString::fromUtf8(entry));
    return list;
}

int mapSiteLanguageCount()
{
    // Taken from the array itself, so an added line is counted without a change here.
    return int(sizeof entries / sizeof entries[0]);
}

MapSiteLanguage mapSiteLanguage(int index)
{
    if (index < 0 || index >= mapSiteLanguageCount())
        index = 0;
    const QStringList fields = QString::fromUtf8(entries[index]).split(QLatin1Char('|'));
    // 'Kyrgyz|ky|' splits into three fields with an empty last one, and the single blank of
    // Japanese is trimmed to nothing; both give an empty connector.
    return {fields.value(0), fields.value(1), fields.value(2).trimmed()};
}

} // namespace phv::search
