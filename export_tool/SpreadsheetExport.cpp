/*
 * Copies the records of all readable workbook parts into one spreadsheet or a numbered series of
 * them. Rows come from PartReader, ExportLayout turns each record into output rows, and
 * OutputBooks writes them to temporary files. A book is closed between records when it is full,
 * long enough, or memory runs low, and the next record opens another with the same header. Final
 * names are given only after every book was saved; any earlier failure discards the temporary
 * files. At most one book is open at a time.
 */
#include "export_tool/SpreadsheetExport.h"

#include "export_tool/CsvExport.h"
#include "export_tool/ExportLayout.h"
#include "export_tool/ExportLog.h"
#include "export_tool/ProjectParts.h"

#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "project/files/ProjectFormat.h"
#include "project/workbook/StreamingSheetWriter.h"
#include "project/workbook/WorkbookInternal.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

using phv::projectformat::HeaderRow;
using phv::workbook::Format;
using phv::workbook::StreamingSheetWriter;

namespace {

// Limit for the whole export, not for each book, so that a destination failing on every row cannot
// flood the log.
constexpr int kLoggedWriteErrors = 20;

QString bookCreationLine(Format format)
{
    return format == Format::Xls ? QStringLiteral("xlCreateBook") : QStringLiteral("xlCreateXMLBook");
}

// The output books of one export. Every book is written under a hidden temporary name
// beside the destination and gets its final name only when the whole export has succeeded:
// base + type without a split, base + "_000" + type, "_001" ... with one. So neither a
// failed export nor a split removes a file the user already had under one of those names.
class OutputBooks
{
public:
    OutputBooks(const SpreadsheetName& name, ExportLog& log) : m_name(name), m_log(log) {}
    // Covers each way out of the export: whatever was not committed is deleted. After a successful
    // commit() the list is empty and nothing happens.
    ~OutputBooks() { discard(); }

    bool hasBook() const { return bool(m_writer); }
    // Stays true after save() has closed the book, unlike hasBook(), because the temporary file is
    // still listed.
    bool everStarted() const { return !m_temporaries.isEmpty(); }
    int dataRows() const { return m_dataRows; }
    int capacity(const SpreadsheetLimits& limits) const
    {
        if (!m_writer)
            return 0;
        // One row of the sheet goes to the header. XLS books are held to the smaller of this
        // figure and the configured limit.
        const int rows = m_writer->maxRows() - 1;
        return m_writer->format() == Format::Xls ? qMin(rows, limits.xlsMaxDataRows) : rows;
    }
    QString lastError() const { return m_error; }

    // Call it only with no book open. Success adds one entry to m_temporaries; failure leaves the
    // list alone and keeps the reason in m_error.
    bool start()
    {
        m_log.line(bookCreationLine(m_name.format()));
        const QFileInfo destination(m_name.base + m_name.type);
        // Opening the temporary file creates it under a unique name, which claims that name. For
        // "/data/places.xlsx" it looks like "/data/.places.xlsx.Ab12Cd.part".
        QTemporaryFile reserved(destination.absolutePath() + QStringLiteral("/.") + destination.fileName() +
                                QStringLiteral(".XXXXXX.part"));
        // Without this the file would be deleted as soon as `reserved` goes out of scope, while
        // the writer still needs it.
        reserved.setAutoRemove(false);
        QString error;
        if (reserved.open()) {
            reserved.close();
            m_writer =
                StreamingSheetWriter::create(m_name.format(), reserved.fileName(), QStringLiteral("sheet1"), &error);
            // The name is not listed yet, so discard() would not find this file; it has to be
            // removed here.
            if (!m_writer)
                QFile::remove(reserved.fileName());
        } else {
            error = reserved.errorString() + QStringLiteral(": ") + destination.absoluteFilePath();
        }
        if (!m_writer) {
            m_error = error;
            m_log.line(QStringLiteral("Error creando mibookDestino\\bookID: ") + error, 2);
            return false;
        }
        m_log.line(QStringLiteral("mibookDestino\\bookID OK"));
        m_log.line(QStringLiteral("mibookDestino\\sheet"));
        m_temporaries << reserved.fileName();
        // Rows are counted per book, since row numbers begin again in each sheet.
        m_dataRows = 0;
        return true;
    }

    // Needs an open book. The header always takes row 0, which is why data rows start at 1.
    bool writeHeader(const QStringList& header, int sourceRow)
    {
        if (!m_writer->writeRow(0, header)) {
            m_log.line(QStringLiteral("Error al Escribir fila nº ") + QString::number(sourceRow) +
                           QStringLiteral(": ") + m_writer->errorMessage(),
                       1);
            return false;
        }
        return true;
    }

    void writeDataRow(const QStringList& cells, const std::vector<std::optional<double>>& numbers, int sourceRow)
    {
        // Counted before writing, so the first data row lands in row 1. A row that fails still
        // uses up its number, and the rows after it keep their places.
        ++m_dataRows;
        // The error count grows only when the write failed, because && skips the second half
        // otherwise.
        if (!m_writer->writeRow(m_dataRows, cells, numbers) && ++m_writeErrors <= kLoggedWriteErrors) {
            m_log.line(QStringLiteral("Error al Escribir fila nº ") + QString::number(sourceRow) +
                           QStringLiteral(": ") + m_writer->errorMessage(),
                       1);
        }
    }

    // Finishes the current book under its temporary name; a split numbers every book.
    bool save(bool split)
    {
        // Once set it stays set. With two books the calls are save(true) and then save(false), and
        // both must still be named "_000" and "_001".
        m_split = m_split || split;
        const bool saved = m_writer->finish();
        if (!saved) {
            m_error = m_writer->errorMessage();
            m_log.line(QStringLiteral("Error grabando ") + m_temporaries.last() + QStringLiteral(": ") + m_error, 1);
        }
        // Released after a failure too, so hasBook() is false from here on and start() may follow.
        m_writer.reset();
        return saved;
    }

    // Gives every saved book its final name; the list of those names.
    bool commit(QStringList* finalNames)
    {
        // Runs in the order in which the books were started, which makes the list position the
        // book's number. `finalNames` also keeps the names given before a later one fails.
        for (int number = 0; number < m_temporaries.size(); ++number) {
            const QString target = m_split ? numberedBookName(m_name, number) : m_name.base + m_name.type;
            if (!phv::workbook::detail::replaceFile(m_temporaries.at(number), target, &m_error)) {
                m_log.line(QStringLiteral("Error grabando ") + target + QStringLiteral(": ") + m_error, 1);
                // Drops this entry and the ones before it, so a following discard() deletes only
                // the books not reached yet. Those already renamed stay under their final names.
                m_temporaries = m_temporaries.mid(number + 1);
                return false;
            }
            *finalNames << target;
        }
        m_temporaries.clear();
        return true;
    }

    void discard()
    {
        // The writer goes first, because the last file in the list may be the one it is still
        // writing.
        m_writer.reset();
        for (const QString& path : std::as_const(m_temporaries))
            QFile::remove(path);
        m_temporaries.clear();
    }

private:
    SpreadsheetName m_name;
    ExportLog& m_log;
    std::unique_ptr<StreamingSheetWriter> m_writer;
    QStringList m_temporaries; // one per book started, in order
    QString m_error;
    int m_dataRows = 0;
    int m_writeErrors = 0;
    bool m_split = false;
};

} // namespace

// The type is compared with its case: "places.xls" gives "places" and ".xls", while "places.csv"
// keeps its whole name as base and becomes "places.csv.xlsx".
SpreadsheetName spreadsheetOutputName(const QString& chosenName)
{
    const QString name = chosenName.trimmed();
    for (const QString& type : {QStringLiteral(".xlsx"), QStringLiteral(".xls")}) {
        if (name.endsWith(type))
            return {name.left(name.size() - type.size()), type};
    }
    return {name, QStringLiteral(".xlsx")};
}

QString numberedBookName(const SpreadsheetName& name, int number)
{
    // Three digits are a minimum, not a limit: book 7 is "places_007.xlsx" and book 1000
    // "places_1000.xlsx".
    return name.base + QLatin1Char('_') + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) + name.type;
}

// The message is set before each early end, so a result without success always carries the text
// for its cause. A part that cannot be read ends the run only when it is the first.
ExportResult runSpreadsheetExport(const ExportJob& job, ExportEnvironment& environment, const SpreadsheetLimits& limits)
{
    ExportLog& log = *environment.log;
    const LanguageTable& language = *environment.language;
    ExportResult result;
    // Stands when there are no parts at all; later steps replace it.
    result.message = language.message(phv::msg::NoDataToExport);

    const SpreadsheetName name = spreadsheetOutputName(job.chosenName);
    ExportLayout layout(job.hoursInOneColumn, job.reviewsInOneCell, language);
    layout.setPlain(job.plain);
    layout.setExtraColumns(job.extraColumns);
    // With one column per day the names must be known before the header row is built below.
    if (!job.hoursInOneColumn && job.partCount > 0)
        layout.setDayNames(headerDayNames(phv::projectformat::partPath(job.projectFolder, 1)));

    OutputBooks books(name, log);
    QStringList header;
    bool savesFailed = false;
    long long rowsRead = 0;
    int recordsSinceMemoryCheck = 0;
    std::vector<QStringList> rows;
    const std::vector<std::optional<double>> noNumbers;
    auto printProgress = [&]() {
        if (environment.printLine)
            environment.printLine(QStringLiteral("Read lines: ") + QString::number(rowsRead) +
                                  QStringLiteral(" Writing line: ") + QString::number(result.rowsWritten));
    };
    // Closes the current book without opening another. The next record does that, so a split after
    // the very last record leaves no book holding only a header.
    auto split = [&]() {
        if (!books.save(true))
            savesFailed = true;
        log.line(QStringLiteral("Cerrando/Abriendo LibXL"), 1);
    };

    if (job.partCount <= 0)
        log.line(QStringLiteral("Sin partes que exportar en ") + job.projectFolder, 1);

    for (int partNumber = 1; partNumber <= job.partCount; ++partNumber) {
        auto part = PartReader::openPart(job.projectFolder, partNumber, log, result.skippedParts);
        if (!part) {
            // The first part supplies the header and starts the first book, so nothing can be
            // written without it. Later parts are merely listed as skipped.
            if (partNumber == 1) {
                result.message = language.message(phv::msg::ExcelNotRead);
                break;
            }
            continue;
        }
        if (partNumber == 1) {
            const bool created = books.start();
            log.line(QStringLiteral("Fin Fase2, res= ") + (created ? QStringLiteral("1") : QStringLiteral("0")));
            if (!created) {
                result.message = language.message(phv::msg::ExcelNotCreated);
                break;
            }
        }
        log.line(QStringLiteral("Escribiendo ") + QString::number(part->lastRow() - 1) + QStringLiteral(" filas"));
        part->warnAboutMissingColumns(log);

        int rowIndex = 0;
        QStringList cells;
        QVector<int> nonText;
        // A failed save is tested first, so no further row is read once the output is lost.
        while (!savesFailed && part->next(rowIndex, cells, &nonText)) {
            // Rows above the header are dropped in every part, and the header itself is taken from
            // part 1 only, or it would turn up again among the records.
            if (rowIndex < HeaderRow || (rowIndex == HeaderRow && partNumber > 1))
                continue;
            ++rowsRead;
            if (rowIndex % 300 == 0)
                printProgress();
            for (int column : nonText) {
                // A non-text cell in the last column is blanked like the others but not logged.
                if (column == part->lastCol() - 1)
                    continue;
                log.line(QStringLiteral("Error read *cell, en fila ") + QString::number(rowIndex) +
                             QStringLiteral(" columna ") + QString::number(column) +
                             QStringLiteral(", errorCode: not a text cell, archivo: ") + part->path(),
                         1);
            }
            if (rowIndex == HeaderRow) {
                // Kept beyond this row, since every book opened after a split starts with the same
                // header.
                header = layout.spreadsheetHeader(exportrows::headerCells(cells));
                books.writeHeader(header, rowIndex);
                continue;
            }
            const SourceRecord record = exportrows::recordFromCells(cells, false);
            ++result.recordsRead;
            // One record can give several rows, and they stay together in one book. With a
            // capacity of 1000, 995 rows written and 8 new ones, 1003 is too many, so the book is
            // closed before the first of them.
            layout.spreadsheetRows(record, rows);
            // An XLS sheet ends at row 65535: a record that would not fit starts the next book
            // instead of losing rows.
            if (books.hasBook() && books.dataRows() > 0 && books.dataRows() + int(rows.size()) > books.capacity(limits))
                split();
            if (savesFailed)
                break;
            // No open book here means that a split closed the last one, either just above or after
            // the previous record.
            if (!books.hasBook()) {
                if (!books.start()) {
                    result.message = language.message(phv::msg::ExcelNotCreated);
                    // Leaves the loop over the parts as well, and makes the end of the function
                    // discard the books saved so far.
                    savesFailed = true;
                    break;
                }
                books.writeHeader(header, rowIndex);
            }
            for (const QStringList& row : rows) {
                books.writeDataRow(row, layout.plain() ? layout.plainNumbers(row) : noNumbers, rowIndex);
                ++result.rowsWritten;
                if (result.rowsWritten % 100 == 0)
                    printProgress();
            }
            // Checked after a whole record. Below this minimum neither low memory nor maxDataRows
            // closes a book, which prevents a series of tiny files.
            if (books.dataRows() >= limits.minRowsBeforeSplit) {
                bool lowMemory = false;
                // Memory is measured only at every memoryCheckInterval-th record that gets here.
                // The count runs on across books, and without a measuring function this never
                // causes a split.
                if (environment.freeMemoryShare && ++recordsSinceMemoryCheck >= limits.memoryCheckInterval) {
                    recordsSinceMemoryCheck = 0;
                    lowMemory = environment.freeMemoryShare() < limits.minFreeMemoryShare;
                    if (lowMemory)
                        log.line(QStringLiteral("Poca memoria libre: se cierra el archivo con ") +
                                     QString::number(books.dataRows()) + QStringLiteral(" filas"),
                                 1);
                }
                // The limit may be reached but not passed: with 1000, a book of 1000 rows goes on
                // and one of 1001 is closed.
                if (books.dataRows() > limits.maxDataRows || lowMemory)
                    split();
            }
        }
        // `rowIndex` still holds the last row delivered, as the failing next() did not change it.
        part->reportBreak(log, rowIndex, result.skippedParts);
        printProgress();
        if (savesFailed)
            break;
    }

    // The last book is closed with false, yet it is numbered if an earlier split was made. Right
    // after a split there may be no open book left to save.
    if (books.hasBook() && !books.save(false))
        savesFailed = true;
    // No book was ever started, so there is nothing to discard and the message set earlier gives
    // the cause.
    if (!books.everStarted())
        return result;
    // With a failed save commit() is not even tried, so no final name is touched and all temporary
    // books are deleted.
    if (savesFailed || !books.commit(&result.writtenFiles)) {
        books.discard();
        result.message = language.message(phv::msg::ExcelNotCreated);
        return result;
    }
    // Also reached with no records at all: a first part holding only its header gives a book with
    // just that row.
    result.success = true;
    result.message =
        exportparts::successMessage(language.message(phv::msg::ExcelCreated), result.skippedParts, language);
    return result;
}
