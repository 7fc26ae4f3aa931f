#include "project/TemporaryWorkbook.h"

#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "common/OwnTexts.h"
#include "common/ProgramFolder.h"
#include "common/RecordJson.h"
#include "core/AppContext.h"
#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "core/Wait.h"
#include "project/files/ProjectFormat.h"
#include "project/files/WorkbookParts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace phv::project {

namespace {

// There is a pause between attempts but none after the last, so ten attempts mean nine pauses:
// about 9 seconds at a wait scale of 1.
constexpr int kWriteAttempts = 10;

} // namespace

TemporaryWorkbook::TemporaryWorkbook(double waitScale, std::shared_ptr<UserDialogs> dialogs)
    : m_currentPart(noProjectPartPath()), m_dialogs(std::move(dialogs))
{
    m_retryPause = [waitScale] { QThread::msleep(static_cast<unsigned long>(1000 * waitScale)); };
}

TemporaryWorkbook::~TemporaryWorkbook() = default;

QString TemporaryWorkbook::noProjectPartPath()
{
    return phv::inProgramFolder(QStringLiteral("TempPRJ/$_maps_temporal.xlsx"));
}

QString TemporaryWorkbook::text(int id) const
{
    return m_language ? m_language->message(id) : QString::fromUtf8(language::ownText(id)->spanish);
}

// The sheet and format pointers were obtained from the book, so they are cleared along with it and
// no later task can use them after it is destroyed. Clearing m_openFile makes write, rewrite and
// close fall back to the current part in runTask.
void TemporaryWorkbook::release()
{
    m_book.reset();
    m_sheet = nullptr;
    m_format = nullptr;
    m_openFile.clear();
}

// A book that is still open is dropped without being saved, so a batch must be closed before the
// next create or append. m_openFile is set even when no book could be made; runTask then calls
// release() to clear it.
bool TemporaryWorkbook::createBook(const QString& file)
{
    release();
    m_book = workbook::Workbook::createForFile(file);
    m_openFile = file;
    return m_book != nullptr;
}

bool TemporaryWorkbook::saveBook(const QString& file, QString* error)
{
    if (m_book->save(file))
        return true;
    *error = m_book->errorMessage().trimmed();
    return false;
}

QString TemporaryWorkbook::writeRecordRow(const PlaceRecord& record, int row)
{
    QString result = QStringLiteral("ok");
    for (int column = 0; column < place::ColumnCount; ++column) {
        QString text = place::fieldText(record, column);
        if (text.size() > workbook::MaxCellTextLength) {
            // A cell holds at most 32767 characters: a longer value is cut there rather than
            // losing the whole record.
            int keep = workbook::MaxCellTextLength;
            if (text[keep - 1].isHighSurrogate())
                --keep;
            text.truncate(keep);
            trace::line(QStringLiteral("celda recortada a %1 caracteres: fila %2 %3")
                            .arg(keep)
                            .arg(row)
                            .arg(place::columnId(column)),
                        1);
        }
        if (!m_sheet || !m_sheet->writeStr(row, column, text, m_format)) {
            result = QStringLiteral("error al escribir en ") + QString::number(row) + QLatin1Char(' ') +
                     place::columnId(column) + QLatin1Char(' ') + QString::number(column);
        }
    }
    // The place id and the status after the 24; a place without them leaves the row as before.
    for (const int column : {PlaceIdColumn, BusinessStatusColumn}) {
        const QString text = identityCell(record, column);
        if (!text.isEmpty() && (!m_sheet || !m_sheet->writeStr(row, column, text, m_format)))
            result = QStringLiteral("error al escribir en ") + QString::number(row) + QLatin1Char(' ') +
                     QString::number(column);
    }
    return result;
}

bool TemporaryWorkbook::create(const QString& file, const QStringList& headers)
{
    return runTask(Task::Create, file, headers, nullptr, false);
}

bool TemporaryWorkbook::append(const QString& file)
{
    return runTask(Task::Append, file, {}, nullptr, false);
}

bool TemporaryWorkbook::write(const PlaceRecord& record, bool save)
{
    return runTask(Task::Write, m_openFile, {}, &record, !save);
}

bool TemporaryWorkbook::rewrite(const PlaceRecord& record)
{
    return runTask(Task::Rewrite, m_openFile, {}, &record, false);
}

bool TemporaryWorkbook::close()
{
    return runTask(Task::Close, m_openFile, {}, nullptr, false);
}

bool TemporaryWorkbook::runTask(Task kind, const QString& fileArgument, const QStringList& headers,
                                const PlaceRecord* record, bool noSave)
{
    // The task's word names it in the trace, the results and the messages.
    static const QString taskWords[] = {QStringLiteral("create"), QStringLiteral("append"), QStringLiteral("write"),
                                        QStringLiteral("rewrite"), QStringLiteral("close")};
    const QString& task = taskWords[int(kind)];
    trace::line(QStringLiteral("SaveXLSTmp() Tarea: ") + task, -1);
    m_result.clear();
    m_message.clear();
    const QString file = fileArgument.isEmpty() ? m_currentPart : fileArgument;
    const QString advice = QStringLiteral("\r\n\r\n") + text(msg::WorkbookAdvice);
    const QString taskFailed = text(msg::WorkbookTaskFailed).arg(task, file) + advice;
    bool wroteData = false;
    if (kind == Task::Create || kind == Task::Append)
        workbook::removeLeftoverTemporaryFiles(file); // what a crash during a save left behind

    if (kind == Task::Create) {
        trace::line(QStringLiteral("CREATE ARCHIVO: ") + file, 1);
        QFile::remove(file);
        if (createBook(file) && (m_sheet = m_book->addSheet(QStringLiteral("sheet1")))) {
            m_format = m_book->addFormat();
            m_format->setWrap(false);
            m_sheet->writeStr(projectformat::MarkerRow, 0, projectformat::startMarker(), m_format);
            for (int i = 0; i < headers.size(); ++i)
                m_sheet->writeStr(projectformat::HeaderRow, i, headers[i], m_format);
            m_result = QStringLiteral("ok");
            wroteData = true;
        } else {
            release();
            m_result = QStringLiteral("error:") + task;
            m_message = taskFailed;
        }
    } else if (kind == Task::Append) {
        trace::line(QStringLiteral("APPEND ARCHIVO: ") + file, 1);
        if (createBook(file) && m_book->load(file) && (m_sheet = m_book->getSheet(0))) {
            m_format = m_book->addFormat();
            m_format->setWrap(false);
            m_result = QStringLiteral("ok");
        } else {
            if (m_book)
                trace::line(QStringLiteral("APPEND: ") + m_book->errorMessage(), 2);
            release();
            m_result = QStringLiteral("error:") + task;
            m_message = taskFailed;
        }
    } else if (kind == Task::Close) {
        trace::line(QStringLiteral("CERRANDO ARCHIVO: ") + file, 1);
        if (!m_book) {
            m_result = QStringLiteral("error:close");
            m_message = QStringLiteral("xls book id nulled");
        } else {
            QString error;
            const bool saved = saveBook(file, &error);
            if (!saved)
                trace::line(QStringLiteral("ERROR CERRANDO ARCHIVO: ") + file + QStringLiteral(", errorCODE: ") + error,
                            2);
            release();
            if (saved) {
                m_result = QStringLiteral("ok");
            } else {
                m_result = QStringLiteral("error:close");
                m_message = text(msg::WorkbookCloseFailed).arg(file) + advice;
            }
        }
    } else {
        const PlaceRecord empty;
        const PlaceRecord& place = record ? *record : empty;
        const QString failure = text(msg::WorkbookLineFailed).arg(file) + advice + QStringLiteral(" (") + place.name +
                                QStringLiteral(", ") + place.locality + QStringLiteral(", ") + place.province +
                                QStringLiteral(")");
        if (!m_sheet || !record) {
            // Without an open book (or a record) no attempt can succeed: fail at once.
            trace::line(QStringLiteral("xls book id nulled"), 1);
            m_result = QStringLiteral("error:write");
            m_message = failure;
        } else {
            const int row =
                kind == Task::Write ? m_sheet->lastRow() : projectformat::FirstRecordRow + record->rowNumber;
            for (int attempt = 1; attempt <= kWriteAttempts; ++attempt) {
                const QString written = writeRecordRow(*record, row);
                if (written == QLatin1String("ok")) {
                    m_result = QStringLiteral("ok");
                    m_message.clear();
                    wroteData = true;
                    break;
                }
                trace::line(written, 1);
                m_result = QStringLiteral("error:write");
                m_message = failure;
                if (attempt < kWriteAttempts && m_retryPause)
                    m_retryPause();
            }
        }
    }

    if (wroteData && !noSave) {
        if (!m_book) {
            m_result = QStringLiteral("GrabarEnDisco");
            m_message = QStringLiteral("xls book id nulled");
        } else {
            QString error;
            if (!saveBook(file, &error)) {
                m_result = QStringLiteral("GrabarEnDisco");
                m_message = text(msg::WorkbookSaveFailed).arg(task) + QStringLiteral("\r\n") + error;
                if (record)
                    m_message += QStringLiteral("\r\n (") + record->name + QStringLiteral(")");
            }
        }
    }

    if (m_result == QLatin1String("ok"))
        return true;
    trace::line(QStringLiteral("ERROR (") + m_result + QStringLiteral(") en SaveCSVTmp(), ") + m_message, 1);
    const bool silent = kind == Task::Write || kind == Task::Rewrite ||
                        (kind == Task::Close && m_message == QLatin1String("xls book id nulled"));
    if (!silent)
        m_dialogs->inform(QStringLiteral("ERROR (") + m_result + QStringLiteral(") en SaveCSVTmp()"), m_message,
                          dialogs::Icon::Error);
    return false;
}

TemporaryWorkbook& temporaryWorkbook(AppContext& context)
{
    if (!context.workbook)
        context.workbook = std::make_shared<TemporaryWorkbook>(context.environment.waitScale, context.dialogs);
    // The context's table, whichever language the interface shows now.
    context.workbook->setLanguage(&context.language);
    return *context.workbook;
}

bool prepareNewProject(AppContext& context, const QString& givenFolder)
{
    const QString id = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    QString folder =
        givenFolder.isEmpty() ? phv::inProgramFolder(QStringLiteral("TempPRJ/") + id + QLatin1Char('/')) : givenFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    STRProyecto& project = context.proyecto;
    phv::resetRunPosition(project);
    project.LugaresEnUsoIDX = 0;
    project.fichero.clear();
    project.idUnico = id;
    project.rutaPROYECTO = folder;
    project.xlsParteNumero = 1;
    project.fichasLeidas = 0;
    project.fichasGrabadas = 0;
    project.idiomaProyecto = context.config.idiomaPrograma;
    return QDir().mkpath(folder);
}

bool startWorkbookPart(AppContext& context, TemporaryWorkbook& writer, RecordLines& lines, bool newRun,
                       const QStringList& headers, const std::function<void()>& clearResultsList,
                       const QString& newProjectFolder)
{
    lines.records.clear();
    if (newRun)
        prepareNewProject(context, newProjectFolder);
    else
        ++context.proyecto.xlsParteNumero;
    QDir().mkpath(context.proyecto.rutaPROYECTO);
    // Set before create() and kept even if that fails. For a later part the number was already
    // raised, so another call after a failure moves on to the next number.
    writer.setCurrentPart(partPath(context.proyecto.rutaPROYECTO, context.proyecto.xlsParteNumero));
    if (!writer.create(writer.currentPart(), headers)) {
        trace::line(context.language.message(msg::CreateFileError), 2);
        return false;
    }
    // Reached only once the part is created: after a failure the records are empty, but the lines
    // and the results list are untouched.
    lines.lines = QVector<QString>();
    if (clearResultsList)
        clearResultsList();
    return true;
}

} // namespace phv::project
