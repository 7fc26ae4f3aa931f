#pragma once
// One run of the export tool, from its parameters to its exit code: language, log file,
// data file, destination name, the export itself and the final message.

#include "export_tool/ExportParameters.h"
#include "export_tool/SpreadsheetExport.h"

#include <QString>
#include <functional>

// The user-facing side of a run: the save dialog and the final message box.
class ExportUi
{
public:
    virtual ~ExportUi() = default;
    // The destination chosen by the user; false when the dialog was cancelled.
    // `filters` uses the ";;" separated form of Qt file dialogs.
    virtual bool chooseFileName(const QString& title, const QString& startFolder, const QString& filters,
                                QString* name) = 0;
    virtual void showResult(const QString& title, const QString& text, bool isError) = 0;
    // The CSV and spreadsheet dialogs offer the plain choice beside the name, preset to `plain`;
    // plainChoice() is what the user left it at. A user side without the offer keeps the preset.
    virtual void offerPlainChoice(const QString& label, bool plain)
    {
        Q_UNUSED(label);
        m_plain = plain;
    }
    virtual bool plainChoice() const { return m_plain; }

private:
    bool m_plain = false;
};

// SALIDA=<file>: no dialog and no box; the final text is printed as the last line.
class ScriptedExportUi : public ExportUi
{
public:
    ScriptedExportUi(QString outputName, std::function<void(const QString&)> printLine)
        : m_outputName(std::move(outputName)), m_printLine(std::move(printLine))
    {}
    bool chooseFileName(const QString&, const QString&, const QString&, QString* name) override
    {
        *name = m_outputName;
        return true;
    }
    void showResult(const QString&, const QString& text, bool) override { m_printLine(text); }

private:
    QString m_outputName;
    std::function<void(const QString&)> m_printLine;
};

struct ExportRunOptions
{
    QString programFolder;                          // where the log and the language files are
    QString documentsFolder;                        // where the save dialog opens the first time
    std::function<void(const QString&)> printLine;  // a progress line on standard output
    std::function<void(const QString&)> printError; // a line on standard error
    std::function<double()> freeMemoryShare;        // free physical memory, 0..1
    SpreadsheetLimits limits;
};

// When the user changed the plain choice in the dialog, the tool prints "PLANO=1" or "PLANO=0"
// as a line of its own, so that the main program can remember it.
//
// Runs the tool and returns its exit code: 1 when the file was written or the dialog was
// cancelled, 0 when the export failed or the function letter is not one of "C", "X", "J", "G".
int runExportTool(const ExportParameters& parameters, ExportUi& ui, const ExportRunOptions& options);
