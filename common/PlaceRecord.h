#pragma once
// One harvested place: 24 stored fields in the fixed column order shared by the results
// list, the temporary workbook, the record line and the export tool, plus a transient mark.

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <deque>

class LanguageTable;

struct PlaceRecord
{
    QString name;              // 0  #colTitulo
    QString category;          // 1  #colCategoria
    QString rating;            // 2  #colRating
    QString reviewCount;       // 3  #colNumReviews
    QString reviewsText;       // 4  #colReviewsTexto
    QString openingHours;      // 5  #colHorario
    QString description;       // 6  #colDescripcion
    QString plusCode;          // 7  #colCodigoPlus
    QString address;           // 8  #colDireccion
    QString locality;          // 9  #colLocalidad
    QString province;          // 10 #colProvincia
    QString website;           // 11 #colPaginaWeb
    QString phone;             // 12 #colTelefono
    QString email;             // 13 #colEmail
    QString claimStatus;       // 14 #colClaimed
    QString latitude;          // 15 #colLatitud
    QString longitude;         // 16 #colLongitud
    QString placeLink;         // 17 #colurlFicha
    QString embedCode;         // 18 #colIframe
    QString mainImageUrl;      // 19 #colimagenMainURL
    int32_t rowNumber = 0;     // 20 #colID
    int8_t harvestWeekday = 0; // 21 #colDiaDeSemana, 0 = Sunday
    int8_t writtenMark = 0;    // 22 #colOkSaved
    int32_t hash = 0;          // 23 #colHash, 0 = no key

    // Beside the 24: the site's own id of the place ("0x…:0x…", from the place address) and
    // what its header says of it ("open", "temporarily_closed", "permanently_closed").
    // Empty for places stored before these were read.
    QString placeId;
    QString businessStatus;

    // In memory only; never part of the record line or the workbook row.
    int8_t emailTimeoutMark = 0;
};

namespace phv::place {

enum Column {
    ColName = 0,
    ColCategory,
    ColRating,
    ColReviewCount,
    ColReviewsText,
    ColOpeningHours,
    ColDescription,
    ColPlusCode,
    ColAddress,
    ColLocality,
    ColProvince,
    ColWebsite,
    ColPhone,
    ColEmail,
    ColClaimStatus,
    ColLatitude,
    ColLongitude,
    ColPlaceLink,
    ColEmbedCode,
    ColMainImageUrl,
    ColRowNumber,
    ColHarvestWeekday,
    ColWrittenMark,
    ColHash,
    ColumnCount
};

// Reviews blocks stop growing at this size.
constexpr int MaxReviewsTextLength = 32700;

// "#colTitulo" ... "#colHash"; empty for a column outside 0..23.
QString columnId(int column);
QStringList columnIds();

// The 24 header texts in the language of `language` (columns 21-23 are fixed).
QStringList headerTexts(const LanguageTable& language);

// A field as text (integers in decimal) and back (integer columns: decimal text, empty or
// non-numeric text gives 0, values out of the field's range give 0).
QString fieldText(const PlaceRecord& record, int column);
void setFieldText(PlaceRecord& record, int column, const QString& text);
QStringList fieldTexts(const PlaceRecord& record);

// The 24 fields joined by LF, no LF at the end.
QString buildRecordLine(const PlaceRecord& record);
// A record from a record line: missing trailing fields give empty text or 0; fields after
// the 24th are ignored.
PlaceRecord recordFromLine(const QString& line);
// A record from 24 cell texts (fewer: the rest empty/0).
PlaceRecord recordFromFields(const QStringList& fields);

// A cell read back from a workbook: TAB -> blank, CR LF -> CR, remaining LF -> CR.
QString normaliseCell(const QString& cell);

// "//host/x.jpg" -> "http://host/x.jpg"; anything else unchanged.
QString withImageScheme(const QString& url);

// Display shortening of a record whose final row has been written: reviews text longer
// than 30 characters -> first 30 + "..." (when reviews are harvested); a non-empty embed
// code -> "<iframe..." (when the embed code is harvested).
void shortenForDisplay(PlaceRecord& record, bool reviewsHarvested, bool embedHarvested);
// The drain form: `mark` ("ok4"/"ok5") in both fields, the reviews text whatever its length
// (when reviews are harvested), the embed code when harvested and not empty.
void markForDisplay(PlaceRecord& record, const QString& mark, bool reviewsHarvested, bool embedHarvested);

// XML escaping of the reviews block values (& < > " ').
QString xmlEscape(const QString& text);
QString xmlUnescape(const QString& text);

} // namespace phv::place

// The results list's record line array (one line per row, indexed by row number) and the
// record list beside it. Records live in a deque, so references to existing records stay
// valid when records are appended (e-mail workers hold one while they run).
class RecordLines
{
public:
    QVector<QString> lines;
    std::deque<PlaceRecord> records;

    int lineCount() const { return lines.size(); }
    int recordCount() const { return int(records.size()); }

    // Appends `record` to the record list and its record line at the end of the array;
    // returns the new line's row.
    int appendRecord(const PlaceRecord& record);
    // Sets line `row` (enlarging the array when needed).
    void setLine(int row, const QString& line);
    // Parse record line: appends the record of line `row` to the record list. A row beyond
    // the array appends nothing and returns false.
    bool parseLine(int row);
    void clear();
};
