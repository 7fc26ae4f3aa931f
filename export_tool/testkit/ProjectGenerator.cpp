/*
 * Makes synthetic export projects on disk. generateProject drives the work: sampleRecord turns an
 * index into a record, writePart lays the records out as rows under the marker and headers, and
 * writeRawPart saves those rows through the workbook layer. writeDataFile comes last because it
 * stores the number of the last part. The generated texts depend on the index and the shape alone,
 * so repeated runs give the same cell contents. A part that can't be saved stops the run, and the
 * parts before it stay on disk.
 */
#include "export_tool/testkit/ProjectGenerator.h"

#include "common/LanguageTable.h"
#include "project/files/ProjectFormat.h"
#include "project/files/ProjectDataFile.h"
#include "project/workbook/Workbook.h"

#include <QDir>

namespace exporttest {

// Each value is escaped before it is put between the tags, so a "<" or "&" in a comment can't
// break the block. An empty list still gives the outer pair of tags.
QString reviewsBlock(const std::vector<STRopinion>& reviews)
{
    QString block = QStringLiteral("<reviews>");
    for (const STRopinion& review : reviews) {
        block += QStringLiteral("<review><user>") + phv::place::xmlEscape(review.user) +
                 QStringLiteral("</user><stars>") + phv::place::xmlEscape(review.stars) +
                 QStringLiteral("</stars><userComment>") + phv::place::xmlEscape(review.userComment) +
                 QStringLiteral("</userComment></review>");
    }
    return block + QStringLiteral("</reviews>");
}

QString dayName(int weekday)
{
    static const char* names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // The second modulo handles negative input, because % keeps the sign in C++: -1 gives -1, then
    // 6, "Saturday". 8 gives 1, "Monday".
    return QLatin1String(names[((weekday % 7) + 7) % 7]);
}

// The day index may run past 6 because dayName wraps it: weekday 5 gives Friday, Saturday, Sunday
// and so on to Thursday. The entries are joined by ";" with none at the end.
QString hoursText(int weekday, const QString& hours)
{
    QStringList entries;
    for (int i = 0; i < 7; ++i)
        entries << dayName(weekday + i) + QStringLiteral(", ") + hours;
    return entries.join(QLatin1Char(';'));
}

namespace {

// Words drawn pseudo-randomly, so that the text compresses about as well as real reviews.
QString filler(int length, int seed)
{
    // Split once, on the first call, and then shared, since filler runs for each review and each
    // description.
    static const QStringList words =
        QStringLiteral(
            "great place friendly staff good coffee quick service fair prices clean tables nice view would come back "
            "menu changes often terrace quiet afternoon breakfast lunch dinner waiter waitress owner music loud calm "
            "parking difficult easy cheap expensive portions small large tasty bland fresh salad soup bread wine beer "
            "dessert cake ice cream tea juice water table chair window street corner square park station hotel shop "
            "recommend avoid again never always sometimes weekend Monday evening morning night family children dog "
            "terrible excellent average okay perfect slow fast rude polite kind helpful warm cold noisy cosy modern "
            "old cheap tapas paella tortilla croquetas jamon queso olives patatas bravas calamares gambas pulpo "
            "vermouth cafe con leche cortado churros chocolate")
            .split(QLatin1Char(' '));
    QString text;
    // The loop can overshoot by one word and its separator. The longest words have nine letters,
    // so 16 spare characters avoid a reallocation.
    text.reserve(length + 16);
    // Unsigned arithmetic wraps without undefined behaviour, and the multiplication sets
    // neighbouring seeds far apart, so consecutive texts don't start alike.
    quint32 state = quint32(seed) * 2654435761u + 12345u;
    while (text.size() < length) {
        state = state * 1664525u + 1013904223u;
        // The word comes from the bits above the lowest eight, because the low bits of such a
        // generator repeat after a short cycle.
        text += words.at(int((state >> 8) % quint32(words.size())));
        // The low five bits run through their 32 values in turn, so one word in 32 ends a
        // sentence.
        text += (state & 0x1f) == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    // The cut may split the last word, and trimming may drop a space at the cut, so the text can
    // be slightly shorter than length but not longer.
    return text.left(length).trimmed();
}

} // namespace

PlaceRecord sampleRecord(int index, const RecordShape& shape)
{
    PlaceRecord record;
    record.name = QStringLiteral("Cafe Number %1").arg(index);
    record.category = QStringLiteral("Coffee shop");
    // The decimal separator is a comma: index 13 gives "4,3".
    record.rating = QStringLiteral("4,%1").arg(index % 10);
    record.reviewCount = QString::number(10 + index % 500);
    if (shape.reviews > 0) {
        std::vector<STRopinion> reviews;
        // Each record owns 16 seeds: index 2 uses 32, 33, 34 for three reviews and 47 for its
        // description. Up to 15 reviews keep these seeds distinct; more would reuse the
        // description's seed and then those of the next record.
        for (int r = 0; r < shape.reviews; ++r)
            reviews.push_back({QStringLiteral("User %1-%2").arg(index).arg(r),
                               QStringLiteral("%1 stars").arg(1 + r % 5),
                               filler(shape.reviewCommentLength, index * 16 + r)});
        record.reviewsText = reviewsBlock(reviews);
    }
    // The hours text below starts on this same day, so the two must stay in step: index 9 gives 2,
    // and the hours begin with Tuesday.
    record.harvestWeekday = int8_t(index % 7);
    if (shape.hours)
        record.openingHours = hoursText(record.harvestWeekday);
    record.description = filler(shape.descriptionLength, index * 16 + 15);
    record.plusCode = QStringLiteral("8CGR+%1 Madrid").arg(index % 100, 2, 10, QLatin1Char('0'));
    record.address = QStringLiteral("Calle Mayor %1, 28013 Madrid").arg(index % 300);
    record.locality = QStringLiteral("Madrid");
    record.province = QStringLiteral("Madrid");
    record.website = QStringLiteral("https://cafe%1.example.com/").arg(index);
    record.phone = QStringLiteral("+34 91 %1").arg(1000000 + index);
    record.email = QStringLiteral("info@cafe%1.example.com").arg(index);
    record.claimStatus = QStringLiteral("No");
    // The zero padding keeps coordinates apart: index 7 gives 40.41007, while without it 7, 70 and
    // 700 would name the same latitude. The values repeat after 1000 records.
    record.latitude = QStringLiteral("40.41%1").arg(index % 1000, 3, 10, QLatin1Char('0'));
    record.longitude = QStringLiteral("-3.70%1").arg(index % 1000, 3, 10, QLatin1Char('0'));
    // The LL suffix makes the product 64-bit; a 32-bit int would overflow from index 3 on.
    record.placeLink = QStringLiteral("https://maps.example.com/place/?cid=%1").arg(1000000007LL * index);
    if (shape.embedCode)
        record.embedCode = QStringLiteral("<iframe src=\"https://maps.example.com/embed?pb=!1m18!1m12!1m3!1d%1!2d-3.70"
                                          "!3d40.41!2m3!1f0!2f0!3f0!3m2!1i1024!2i768!4f13.1\" width=\"600\" height="
                                          "\"450\" style=\"border:0;\" allowfullscreen=\"\" loading=\"lazy\"></iframe>")
                               .arg(index);
    record.mainImageUrl = QStringLiteral("https://images.example.com/p/%1.jpg").arg(index);
    record.rowNumber = index;
    record.writtenMark = 1;
    // Unsigned multiplication by an odd number wraps but maps different indexes to different
    // values. The cast can make the result negative.
    record.hash = int32_t(0x9E3779B1u * uint32_t(index + 1));
    return record;
}

// Loads a fresh language table on every call, which is why generateProject fetches the headers
// once for all its parts.
QStringList headerTexts(const QString& language)
{
    LanguageTable table;
    table.load(language, QString());
    return phv::place::headerTexts(table);
}

// Rows may differ in length; list positions become the sheet's row and column as they are.
bool writeRawPart(const QString& path, const QVector<QStringList>& rows, QString* error, phv::workbook::Format format)
{
    auto book = phv::workbook::Workbook::create(format);
    phv::workbook::Sheet* sheet = book->addSheet(QStringLiteral("sheet1"));
    phv::workbook::CellFormat* cellFormat = book->addFormat();
    cellFormat->setWrap(false);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            // An empty text leaves its cell unwritten, but the columns after it keep their
            // positions.
            if (!rows.at(r).at(c).isEmpty())
                sheet->writeStr(r, c, rows.at(r).at(c), cellFormat);
        }
    }
    // error is touched only on failure, and only if the caller passed a pointer.
    if (!book->save(path)) {
        if (error)
            *error = book->errorMessage();
        return false;
    }
    return true;
}

bool writePart(const QString& path, const QStringList& header, const std::vector<PlaceRecord>& records, QString* error)
{
    namespace format = phv::projectformat;
    // Starts with the rows that precede the records, filled in by index below, so the first
    // appended record lands on FirstRecordRow.
    QVector<QStringList> rows(format::FirstRecordRow);
    rows.reserve(int(records.size()) + format::FirstRecordRow);
    rows[format::MarkerRow] = QStringList{format::startMarker()};
    rows[format::HeaderRow] = header;
    for (const PlaceRecord& record : records) {
        // The place id and status after the 24, as the program's writer puts them.
        QStringList row = phv::place::fieldTexts(record);
        // Both columns are added when either has a value, so a status without a place id still
        // lands in its own column.
        if (!record.placeId.isEmpty() || !record.businessStatus.isEmpty())
            row << record.placeId << record.businessStatus;
        rows << row;
    }
    return writeRawPart(path, rows, error);
}

bool writeDataFile(const QString& folder, int lastPartNumber, const QString& language, QString* error)
{
    STRconfig config;
    config.idiomaPrograma = language;
    STRProyecto project;
    project.idiomaProyecto = language;
    project.rutaPROYECTO = phv::projectformat::folderWithSlash(folder);
    project.idUnico = QStringLiteral("20260101120000");
    project.xlsParteNumero = lastPartNumber;
    return phv::datafile::write(config, project, QStringLiteral("cafe"), error);
}

bool generateProject(const QString& folder, int recordCount, int recordsPerPart, const RecordShape& shape,
                     QString* error, void (*progress)(int part))
{
    QDir().mkpath(folder);
    const QStringList header = headerTexts();
    int part = 0;
    // 250 records at 100 per part give first = 0, 100, 200 and parts of 100, 100 and 50. The part
    // == 0 test lets an empty project still get one part, with marker and headers only.
    // recordsPerPart must be above zero, or first would not advance.
    for (int first = 0; first < recordCount || part == 0; first += recordsPerPart) {
        ++part;
        std::vector<PlaceRecord> records;
        for (int i = first; i < qMin(recordCount, first + recordsPerPart); ++i) {
            records.push_back(sampleRecord(i, shape));
            // Replaces the project-wide index with the row within this part: with 100 per part,
            // record 100 gets 0 in part 2, though its name stays "Cafe Number 100".
            records.back().rowNumber = i - first;
        }
        const QString path = phv::projectformat::partPath(folder, part);
        if (!writePart(path, header, records, error))
            return false;
        if (progress)
            progress(part);
        if (recordCount == 0)
            break;
    }
    // Reached only after the parts were saved, so a failed run writes no data file. The language
    // must match the default of headerTexts, which supplied the header row.
    return writeDataFile(folder, part, QStringLiteral("spanish"), error);
}

} // namespace exporttest
