#pragma once
// The temporary workbook writer: stores the records of a run, as they are harvested, in the
// current workbook part of the project folder (see project/files/ProjectFormat.h for the layout), saving
// the part after every record through a temporary file and a rename, so a crash never
// leaves a damaged part behind.
//
//   TemporaryWorkbook& writer = phv::project::temporaryWorkbook(context);
//   writer.create(partPath, headers);   // new part: rows 0 and 1
//   writer.write(record);               // next free row, saved
//   writer.rewrite(record);             // row record.rowNumber + 2, saved
//   writer.close();                     // save and release
//
// Each task returns true on success and false on failure; lastResult() and lastMessage()
// tell what failed. Failures are traced and, except the silent cases (write, rewrite, close
// with no book open), shown in an error box.
// Main thread only.

#include "common/PlaceRecord.h"
#include "project/files/RowStore.h"
#include "project/workbook/Workbook.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct AppContext;

class LanguageTable;

namespace phv {
class UserDialogs;
}

namespace phv::project {

class TemporaryWorkbook final : public PartRowWriter
{
public:
    // waitScale: the program's wait scale, applied to the pause between write attempts;
    // `dialogs` shows a failure that the caller does not report itself.
    TemporaryWorkbook(double waitScale, std::shared_ptr<UserDialogs> dialogs);
    ~TemporaryWorkbook() override;

    // The workbook part in use; an empty file of create() or append() means this one.
    const QString& currentPart() const { return m_currentPart; }
    void setCurrentPart(const QString& path) { m_currentPart = path; }
    // programFolder() + "TempPRJ/$_maps_temporal.xlsx": the start-up value, a path that
    // belongs to no project.
    static QString noProjectPartPath();
    bool hasProjectPart() const { return m_currentPart != noProjectPartPath(); }

    // A new part `file` with the results list's column headers, saved at once.
    bool create(const QString& file, const QStringList& headers);
    // Opens the existing part `file` to add rows.
    bool append(const QString& file = QString());
    // The record into the next free row; saved unless `save` is false (the caller saves a
    // batch of rows with close()). Write, rewrite and close work on the open book's file
    // (the current part when no book is open).
    bool write(const PlaceRecord& record, bool save = true) override;
    // The record into its own row again (row record.rowNumber + 2), saved.
    bool rewrite(const PlaceRecord& record);
    // Saves and releases the book.
    bool close() override;

    // Writes the 24 cells of a record into `row`, then its place id and status (when it has
    // them): "ok", or "error al escribir en " + row +
    // " " + column id + " " + column index for the last cell that failed.
    QString writeRecordRow(const PlaceRecord& record, int row);

    bool isOpen() const { return m_book != nullptr; }
    workbook::Workbook* book() const { return m_book.get(); }
    workbook::Sheet* sheet() const { return m_sheet; }
    const QString& openFile() const { return m_openFile; }

    // "ok" or "error:<task>" / "GrabarEnDisco" of the last task, and its message text.
    const QString& lastResult() const { return m_result; }
    const QString& lastMessage() const { return m_message; }

    // The table the error messages come from; none: the Spanish texts.
    void setLanguage(const LanguageTable* language) { m_language = language; }

    // Test seam: the pause between two attempts of a failed row write (default: 1000 ms
    // scaled by the wait scale, without handling window events).
    void setRetryPause(std::function<void()> pause) { m_retryPause = std::move(pause); }

private:
    enum class Task { Create, Append, Write, Rewrite, Close };
    bool runTask(Task kind, const QString& file, const QStringList& headers, const PlaceRecord* record, bool noSave);
    bool createBook(const QString& file);
    bool saveBook(const QString& file, QString* error);
    void release();
    QString text(int id) const;

    QString m_currentPart;
    std::shared_ptr<UserDialogs> m_dialogs;
    const LanguageTable* m_language = nullptr;
    std::unique_ptr<workbook::Workbook> m_book;
    workbook::Sheet* m_sheet = nullptr;
    workbook::CellFormat* m_format = nullptr;
    QString m_openFile;
    QString m_result;
    QString m_message;
    std::function<void()> m_retryPause;
};

// The program's one writer, kept in the application context (made on first use; main thread).
TemporaryWorkbook& temporaryWorkbook(AppContext& context);

// Starting a workbook part (search driver, at the start of a new run and every RecordsPerPart records):
// empties the record list; for a new run prepares a new temporary project (part 1),
// otherwise adds 1 to the part number; creates the project folder when missing; makes the
// part file the current part and creates it with `headers`; on failure traces message 24
// and returns false. Then empties the record line array and calls clearResultsList.
bool startWorkbookPart(AppContext& context, TemporaryWorkbook& writer, RecordLines& lines, bool newRun,
                       const QStringList& headers, const std::function<void()>& clearResultsList = {},
                       const QString& newProjectFolder = {});

// New run: creates programFolder() + "TempPRJ/" + local time "yyyyMMddhhmmss" + "/" and
// resets the project state to it (run position 0, fichero empty, idUnico = the id, part 1,
// counters 0, idiomaProyecto = the interface language). False when the folder cannot be made.
// A given folder (a worker's scratch project) is used instead of the one under "TempPRJ/".
bool prepareNewProject(AppContext& context, const QString& folder = {});

} // namespace phv::project
