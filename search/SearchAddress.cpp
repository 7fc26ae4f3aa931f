#include "search/SearchAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace phv::search {

QString addressBarForm(const QString& keyword)
{
    const QUrl url(keyword.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return {};
    return QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded));
}

QString baseAddress(const QString& mapSite, const QString& languageCode)
{
    return mapSite + QLatin1String("/maps?hl=") + languageCode + QLatin1String("&force=tt");
}

QString placeName(const QString& text)
{
    return text.section(QLatin1Char('/'), 0, 0).trimmed();
}

namespace {
// A query value is encoded on its own, so that "&", "+", "#" or "%" typed in a keyword or
// a place name stay part of the value instead of cutting the address.
QString encodeValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(",")));
}
} // namespace

SearchAddress buildSearchAddress(const QString& base, const QString& connector, const QString& keyword,
                                 const LocalityEntry& locality, const QueryOptions& options,
                                 const QString& emptyListMarker)
{
    SearchAddress result;
    const QString province = placeName(locality.province);
    if (province == emptyListMarker) {
        result.query = keyword;
        result.address = base + QLatin1String("&q=") + encodeValue(keyword);
        return result;
    }
    const QString town = placeName(locality.locality);
    const QString region = placeName(locality.region);
    const QString country = placeName(locality.country);
    const QString comma = QStringLiteral(", ");

    result.nearText = (options.singleLocality ? town + comma : QString()) +
                      (options.singleLocality ? QString() : province + comma) + region + comma + country;
    result.placeText = (options.singleLocality ? town + comma : QString()) + province + QLatin1Char(',') + region;
    if (options.loopLocalities && options.forceCountry)
        result.placeText += comma + country;
    result.localityDriftArmed = options.singleLocality;
    result.provinceDriftArmed = true;

    result.query = keyword + QLatin1Char(' ') + connector + QLatin1Char(' ') + result.placeText;
    result.query.replace(comma, QStringLiteral(","));
    QStringList nearParts;
    for (const QString& part : result.nearText.split(comma))
        nearParts.append(encodeValue(part));
    result.address = base + QLatin1String("&q=") + encodeValue(result.query) + QLatin1String("&near=") +
                     nearParts.join(QLatin1Char('+'));
    return result;
}

} // namespace phv::search
