/*
 * Turns place records into JSON text appended to the caller's byte array, either one object per
 * line or the features of a single GeoJSON collection. The caller runs begin(), then record() for
 * each place, then end(); the feature count kept between those calls decides where commas go, so a
 * writer serves one document. Each object is gathered by Members, which chooses between number,
 * null and text for a stored value. Reviews and opening hours are built apart and fall back to
 * plain text when their stored form cannot be taken to pieces.
 */
#include "export_tool/JsonExport.h"

#include "export_tool/ExportLayout.h"
#include "export_tool/ExportLog.h"

#include "common/PlaceRecord.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

using namespace phv::place;

namespace jsonexport {

// `*value` is written only on success. Digits are needed on both sides of the one separator, so
// "4," and ".5" and "1.234,5" are refused.
bool decimalValue(const QString& text, double* value)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?\\d+([.,]\\d+)?$"));
    QString number = text.trimmed();
    if (!decimal.match(number).hasMatch())
        return false;
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double parsed = number.toDouble(&ok);
    // A run of digits too long for a double must not get through, because JSON has no way to write
    // infinity.
    if (!ok || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

// The text must match in full, without a sign. "1.234" gives 1234 here while decimalValue() reads
// the same text as 1.234, so the caller's choice of function settles the meaning. "12.34" is
// refused, its last group being too short.
bool integerValue(const QString& text, qint64* value)
{
    // Thousands separators of the map site's languages: ".", ",", blank, no-break blanks.
    static const QRegularExpression count(QStringLiteral("^\\d{1,18}$|^\\d{1,3}([.,\\x{00A0}\\x{202F} ]\\d{3}){1,5}$"));
    const QString trimmed = text.trimmed();
    // Both forms stop at 18 digits (the grouped one at 3 + 5 × 3), which a qint64 can hold.
    if (!count.match(trimmed).hasMatch())
        return false;
    QString digits;
    for (const QChar c : trimmed) {
        if (c.isDigit())
            digits += c;
    }
    bool ok = false;
    const qint64 parsed = digits.toLongLong(&ok);
    if (!ok)
        return false;
    *value = parsed;
    return true;
}

namespace {

// Stored line breaks are CR; JSON text gets real ones.
QString realText(const QString& stored)
{
    // Trimming comes first, so a text of nothing but blanks or line breaks ends up empty and is
    // treated as such by the callers.
    QString text = stored.trimmed();
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QByteArray jsonString(const QString& text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            quoted += QLatin1String("\\\"");
            break;
        case '\\':
            quoted += QLatin1String("\\\\");
            break;
        case '\n':
            quoted += QLatin1String("\\n");
            break;
        case '\r':
            quoted += QLatin1String("\\r");
            break;
        case '\t':
            quoted += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    return quoted.toUtf8();
}

// Decimals keep a decimal point ("4.0"), so that readers see the same type in every object.
QByteArray jsonNumber(double value)
{
    // The shortest digits that read back as the same double: 4.5 gives "4.5", 4 gives "4" and then
    // "4.0". A result with an exponent is already a decimal to a JSON reader and stays as it is.
    QByteArray text = QString::number(value, 'g', QLocale::FloatingPointShortest).toLatin1();
    if (!text.contains('.') && !text.contains('e'))
        text += ".0";
    return text;
}

// Members of one object, in the order they are added.
class Members
{
public:
    void add(const char* name, const QByteArray& json)
    {
        // Empty text means that this is the first member, the only one without a comma before it.
        if (!m_text.isEmpty())
            m_text += ',';
        m_text += '"';
        // The name goes out unescaped and `json` unchecked: pass a plain literal and a finished
        // JSON value.
        m_text += name;
        m_text += "\":";
        m_text += json;
    }
    void addText(const char* name, const QString& stored) { add(name, jsonString(realText(stored))); }
    // A number when the text is one, null when it is empty, the text otherwise.
    void addDecimal(const char* name, const QString& stored)
    {
        double value = 0;
        if (decimalValue(stored, &value))
            add(name, jsonNumber(value));
        else
            addTextOrNull(name, stored);
    }
    void addInteger(const char* name, const QString& stored)
    {
        qint64 value = 0;
        if (integerValue(stored, &value))
            add(name, QByteArray::number(value));
        else
            addTextOrNull(name, stored);
    }
    void addTextOrNull(const char* name, const QString& stored)
    {
        // The text is tested after trimming, so a cell of blanks gives null. addText() writes ""
        // in that case.
        const QString text = realText(stored);
        add(name, text.isEmpty() ? QByteArray("null") : jsonString(text));
    }
    const QByteArray& text() const { return m_text; }
    QByteArray object() const { return '{' + m_text + '}'; }

private:
    QByteArray m_text;
};

QByteArray reviewsJson(const SourceRecord& record)
{
    std::vector<STRopinion> reviews;
    if (!parseReviewsBlock(record.rawReviewsBlock, reviews)) {
        // Kept as text rather than lost.
        const QString text = realText(record.fields.at(ColReviewsText));
        // Without any text the member keeps its array type; otherwise readers meet a string in its
        // place.
        return text.isEmpty() ? QByteArray("[]") : jsonString(text);
    }
    QByteArray array = "[";
    for (const STRopinion& review : reviews) {
        Members members;
        members.addText("user", review.user);
        members.addInteger("stars", review.stars);
        members.addText("comment", review.userComment);
        // A size above 1 means that a review already follows the opening bracket.
        if (array.size() > 1)
            array += ',';
        array += members.object();
    }
    return array + ']';
}

QByteArray hoursJson(const SourceRecord& record)
{
    static const char* const days[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    const QString hours = record.fields.at(ColOpeningHours);
    // Only a text of exactly seven parts separated by ";" is spread over the weekdays. Anything
    // else is given as one string, or as null when blank.
    if (hours.trimmed().split(QLatin1Char(';')).size() != 7) {
        const QString text = realText(hours);
        return text.isEmpty() ? QByteArray("null") : jsonString(text);
    }
    const QStringList values = exportrows::weekdayValues(hours, record.harvestWeekday);
    Members members;
    // Names and values are paired by position, so weekdayValues() has to return at least seven
    // entries starting with Monday.
    for (int day = 0; day < 7; ++day)
        members.addText(days[day], values.at(day));
    return members.object();
}

// Both texts must be decimals within ±90 and ±180. On false the two outputs may be unset or hold a
// refused value, so use them only after true.
bool coordinates(const SourceRecord& record, double* latitude, double* longitude)
{
    return decimalValue(record.fields.at(ColLatitude), latitude) &&
           decimalValue(record.fields.at(ColLongitude), longitude) && std::fabs(*latitude) <= 90 &&
           std::fabs(*longitude) <= 180;
}

} // namespace

// The order of the calls is the order of the members in the output. `fields` must reach the
// highest column used here, as at() does not accept an index beyond the end.
QByteArray placeMembers(const SourceRecord& record)
{
    const QStringList& f = record.fields;
    Members members;
    members.addText("name", f.at(ColName));
    members.addText("category", f.at(ColCategory));
    members.addDecimal("rating", f.at(ColRating));
    members.addInteger("reviewCount", f.at(ColReviewCount));
    members.add("reviews", reviewsJson(record));
    members.add("hours", hoursJson(record));
    members.addText("description", f.at(ColDescription));
    members.addText("plusCode", f.at(ColPlusCode));
    members.addText("address", f.at(ColAddress));
    members.addText("locality", f.at(ColLocality));
    members.addText("province", f.at(ColProvince));
    members.addText("website", f.at(ColWebsite));
    members.addText("phone", f.at(ColPhone));
    members.addText("email", f.at(ColEmail));
    members.addText("claimStatus", f.at(ColClaimStatus));
    members.addDecimal("latitude", f.at(ColLatitude));
    members.addDecimal("longitude", f.at(ColLongitude));
    members.addText("placeLink", f.at(ColPlaceLink));
    members.addText("embedCode", f.at(ColEmbedCode));
    members.addText("mainImageUrl", f.at(ColMainImageUrl));
    members.add("rowNumber", QByteArray::number(record.rowNumber));
    members.add("harvestWeekday", QByteArray::number(record.harvestWeekday));
    members.add("writtenMark", QByteArray::number(record.writtenMark));
    // Beside the 24; empty texts, as every other text, for a place stored before they were read.
    members.addText("placeId", record.placeId);
    members.addText("businessStatus", record.businessStatus);
    return members.text();
}

} // namespace jsonexport

void JsonRecordWriter::begin(QByteArray& out)
{
    if (m_form == GeoJson)
        out += "{\"type\":\"FeatureCollection\",\"features\":[\n";
}

int JsonRecordWriter::record(const SourceRecord& record, QByteArray& out)
{
    // This form returns before the coordinates are looked at, so it also keeps the places that
    // GeoJSON leaves out.
    if (m_form == JsonLines) {
        out += '{' + jsonexport::placeMembers(record) + "}\n";
        return 1;
    }
    double latitude = 0;
    double longitude = 0;
    if (!jsonexport::coordinates(record, &latitude, &longitude)) {
        m_log.line(QStringLiteral("Sin coordenadas, no va al GeoJSON: fila ") + QString::number(record.rowNumber) +
                       QStringLiteral(", ") + record.fields.at(ColName),
                   1);
        return 0;
    }
    // Only features really written are counted. A place left out, even the very first, therefore
    // leaves no stray comma behind.
    if (m_features++ > 0)
        out += ",\n";
    // GeoJSON puts longitude before latitude, the reverse of the order in which they are read
    // above.
    out += "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[" +
           jsonexport::jsonNumber(longitude) + ',' + jsonexport::jsonNumber(latitude) + "]},\"properties\":{" +
           jsonexport::placeMembers(record) + "}}";
    return 1;
}

// Closes the array and the collection that begin() opened; with no features written the result is
// still valid JSON with an empty array.
void JsonRecordWriter::end(QByteArray& out)
{
    if (m_form == GeoJson)
        out += "\n]}\n";
}
