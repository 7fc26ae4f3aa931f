/*
 * Converts a place record to text in a fixed order of 24 columns and back, and holds the small
 * text helpers used around that. fieldText() and setFieldText() do the work for one column; the
 * list and line forms loop over them, so a change to a column there reaches them too. RecordLines
 * keeps such lines beside the parsed records. placeId, businessStatus and emailTimeoutMark have no
 * column, so a record rebuilt from its line has them empty or 0.
 */
#include "common/PlaceRecord.h"

#include "common/LanguageTable.h"
#include "common/MessageIds.h"

#include <limits>

namespace phv::place {

namespace {

// Indexed by the Column values, so the order must match that enum. The array has a fixed size: a
// missing entry would compile and leave a null pointer at the end.
const char* const kColumnIds[ColumnCount] = {
    "#colTitulo",      "#colCategoria",     "#colRating",    "#colNumReviews",  "#colReviewsTexto", "#colHorario",
    "#colDescripcion", "#colCodigoPlus",    "#colDireccion", "#colLocalidad",   "#colProvincia",    "#colPaginaWeb",
    "#colTelefono",    "#colEmail",         "#colClaimed",   "#colLatitud",     "#colLongitud",     "#colurlFicha",
    "#colIframe",      "#colimagenMainURL", "#colID",        "#colDiaDeSemana", "#colOkSaved",      "#colHash"};

// Message numbers of the translated headers, columns 0..20.
const int kHeaderMessages[ColRowNumber + 1] = {
    msg::NameHeader,     msg::CategoryHeader,    msg::RatingHeader,   msg::ReviewCountHeader, msg::ReviewsHeader,
    msg::HoursHeader,    msg::DescriptionHeader, msg::PlusCodeHeader, msg::AddressHeader,     msg::LocalityHeader,
    msg::ProvinceHeader, msg::WebsiteHeader,     msg::PhoneHeader,    msg::EmailHeader,       msg::ClaimHeader,
    msg::LatitudeHeader, msg::LongitudeHeader,   msg::MapsUrlHeader,  msg::IframeHeader,      msg::ImageUrlHeader,
    msg::IdHeader};

// The one mapping from column to text member, shared by reading and writing so the two cannot
// disagree. nullptr stands both for the four integer columns, which the callers handle first, and
// for a number outside the columns.
QString* textField(PlaceRecord& r, int column)
{
    switch (column) {
    case ColName:
        return &r.name;
    case ColCategory:
        return &r.category;
    case ColRating:
        return &r.rating;
    case ColReviewCount:
        return &r.reviewCount;
    case ColReviewsText:
        return &r.reviewsText;
    case ColOpeningHours:
        return &r.openingHours;
    case ColDescription:
        return &r.description;
    case ColPlusCode:
        return &r.plusCode;
    case ColAddress:
        return &r.address;
    case ColLocality:
        return &r.locality;
    case ColProvince:
        return &r.province;
    case ColWebsite:
        return &r.website;
    case ColPhone:
        return &r.phone;
    case ColEmail:
        return &r.email;
    case ColClaimStatus:
        return &r.claimStatus;
    case ColLatitude:
        return &r.latitude;
    case ColLongitude:
        return &r.longitude;
    case ColPlaceLink:
        return &r.placeLink;
    case ColEmbedCode:
        return &r.embedCode;
    case ColMainImageUrl:
        return &r.mainImageUrl;
    default:
        return nullptr;
    }
}

// Decimal text to a number within [low, high]; empty, non-numeric or out-of-range text is 0.
qint64 decimalValue(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    // 64 bits hold both the lowest int32 and the highest uint32 that callers allow. The range test
    // comes before their narrowing casts: "200" for an int8 field gives 0, where a bare cast would
    // give -56.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok && value >= low && value <= high ? value : 0;
}

} // namespace

QString columnId(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumnIds[column]) : QString();
}

QStringList columnIds()
{
    QStringList ids;
    for (int c = 0; c < ColumnCount; ++c)
        ids << columnId(c);
    return ids;
}

QStringList headerTexts(const LanguageTable& language)
{
    QStringList headers;
    // The bound is inclusive: columns 0 to 20 give 21 translated headers, and the three fixed ones
    // below make 24.
    for (int c = 0; c <= ColRowNumber; ++c)
        headers << language.message(kHeaderMessages[c]);
    headers << QStringLiteral("Day N.") << QStringLiteral("Saved") << QStringLiteral("hash");
    return headers;
}

QString fieldText(const PlaceRecord& record, int column)
{
    switch (column) {
    case ColRowNumber:
        return QString::number(record.rowNumber);
    case ColHarvestWeekday:
        return QString::number(record.harvestWeekday);
    case ColWrittenMark:
        return QString::number(record.writtenMark);
    case ColHash:
        return QString::number(record.hash);
    default:
        // The const_cast lets the one textField() switch serve const records as well; the pointer
        // is taken as const and nothing is written through it.
        if (const QString* field = textField(const_cast<PlaceRecord&>(record), column))
            return *field;
        return QString();
    }
}

// A column number outside the enum leaves the record unchanged. Text columns take the text as it
// is, without trimming, while the integer columns ignore blanks around the number.
void setFieldText(PlaceRecord& record, int column, const QString& text)
{
    constexpr qint64 int32Low = std::numeric_limits<int32_t>::min();
    constexpr qint64 int32High = std::numeric_limits<int32_t>::max();
    switch (column) {
    case ColRowNumber:
        record.rowNumber = int32_t(decimalValue(text, int32Low, int32High));
        return;
    case ColHarvestWeekday:
        record.harvestWeekday = int8_t(decimalValue(text, -128, 127));
        return;
    case ColWrittenMark:
        record.writtenMark = int8_t(decimalValue(text, -128, 127));
        return;
    // "4294967295" and "-1" both end as -1: the cast through uint32_t keeps the low 32 bits, and
    // the upper limit is the unsigned one.
    case ColHash:
        // A key written as an unsigned CRC (above 2147483647) is the same key; keep it signed.
        record.hash = int32_t(uint32_t(decimalValue(text, int32Low, std::numeric_limits<uint32_t>::max())));
        return;
    default:
        if (QString* field = textField(record, column))
            *field = text;
    }
}

QStringList fieldTexts(const PlaceRecord& record)
{
    QStringList fields;
    fields.reserve(ColumnCount);
    for (int c = 0; c < ColumnCount; ++c)
        fields << fieldText(record, c);
    return fields;
}

// LF is the separator and is not escaped, so a field must not hold one: it would push the fields
// after it one column on when the line is read back. normaliseCell() turns line breaks into CR for
// this form.
QString buildRecordLine(const PlaceRecord& record)
{
    return fieldTexts(record).join(QLatin1Char('\n'));
}

PlaceRecord recordFromFields(const QStringList& fields)
{
    PlaceRecord record;
    const int count = qMin<int>(fields.size(), ColumnCount);
    for (int c = 0; c < count; ++c)
        setFieldText(record, c, fields.at(c));
    return record;
}

// split() keeps empty parts, so an empty field in the middle holds its column. An empty line gives
// one empty field and so a record of empty texts and zeros.
PlaceRecord recordFromLine(const QString& line)
{
    return recordFromFields(line.split(QLatin1Char('\n')));
}

QString normaliseCell(const QString& cell)
{
    QString text = cell;
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // Has to come before the LF step: otherwise "a\r\nb" would become "a\r\rb", two breaks for
    // one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

QString withImageScheme(const QString& url)
{
    return url.startsWith(QLatin1String("//")) ? QStringLiteral("http:") + url : url;
}

// Overwrites the record's own texts, so the full ones must have been stored first. A text of 31
// characters becomes 33, one of 30 stays, and a second call changes nothing, since it cuts back to
// the same 30.
void shortenForDisplay(PlaceRecord& record, bool reviewsHarvested, bool embedHarvested)
{
    if (reviewsHarvested && record.reviewsText.size() > 30)
        record.reviewsText = record.reviewsText.left(30) + QStringLiteral("...");
    if (embedHarvested && !record.embedCode.isEmpty())
        record.embedCode = QStringLiteral("<iframe...");
}

void markForDisplay(PlaceRecord& record, const QString& mark, bool reviewsHarvested, bool embedHarvested)
{
    if (reviewsHarvested)
        record.reviewsText = mark;
    if (embedHarvested && !record.embedCode.isEmpty())
        record.embedCode = mark;
}

QString xmlEscape(const QString& text)
{
    QString out;
    // Room for some growth, a guess to save reallocations; the string still grows beyond it when
    // needed.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// Works in one pass from left to right and does not look again at what it wrote, so "&amp;lt;"
// gives "&lt;" and not "<", which makes it the inverse of xmlEscape(). An entity outside the
// table, such as "&nbsp;", stays as written.
QString xmlUnescape(const QString& text)
{
    static const struct
    {
        QLatin1String entity;
        QChar ch;
    } kEntities[] = {{QLatin1String("&amp;"), QLatin1Char('&')},
                     {QLatin1String("&lt;"), QLatin1Char('<')},
                     {QLatin1String("&gt;"), QLatin1Char('>')},
                     {QLatin1String("&quot;"), QLatin1Char('"')},
                     {QLatin1String("&apos;"), QLatin1Char('\'')}};
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('&')) {
            for (const auto& e : kEntities) {
                if (QStringView(text).mid(i).startsWith(e.entity)) {
                    out += e.ch;
                    // The loop adds the last step itself: for "&amp;" i moves by 4 here and by 1
                    // there.
                    i += e.entity.size() - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(i);
    }
    return out;
}

} // namespace phv::place

// The returned row counts lines, not records: setLine() adds lines without records, so the two
// indexes can differ.
int RecordLines::appendRecord(const PlaceRecord& record)
{
    records.push_back(record);
    lines.append(phv::place::buildRecordLine(record));
    return lines.size() - 1;
}

void RecordLines::setLine(int row, const QString& line)
{
    if (row < 0)
        return;
    // Rows in the gap become empty strings: row 5 in an array of 3 lines enlarges it to 6, with 3
    // and 4 empty.
    if (row >= lines.size())
        lines.resize(row + 1);
    lines[row] = line;
}

// Adds at the end of the records whatever the row, so parsing one row twice gives two records.
bool RecordLines::parseLine(int row)
{
    if (row < 0 || row >= lines.size())
        return false;
    records.push_back(phv::place::recordFromLine(lines.at(row)));
    return true;
}

// Ends the life of the records, so no reference into them may still be in use.
void RecordLines::clear()
{
    lines.clear();
    records.clear();
}
