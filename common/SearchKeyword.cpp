/*
 * Quotes the keyword before decoding it, so a "&quot;" in the line ends up as a quote character
 * inside the added pair.
 */
#include "common/SearchKeyword.h"

#include "common/TextUtils.h"

namespace phv {

QString keywordForSearch(const QString& line)
{
    QString keyword = line.trimmed();
    if (keyword.contains(QLatin1String(" e "), Qt::CaseInsensitive))
        keyword = QLatin1Char('"') + keyword + QLatin1Char('"');
    return phv::text::decodeCharacterReferences(keyword);
}

bool isUrlKeyword(const QString& keyword)
{
    return keyword.left(8).toLower() == QLatin1String("https://");
}

} // namespace phv
