// phvexport_v2: exports a project to CSV, XLSX, XLS, JSON Lines or GeoJSON. Run by the main
// program with KEY=VALUE parameters; SALIDA=<file> runs it without any window (scripts and
// tests). --help, -h and --version answer at once; any other "-" argument is refused.

#include "export_tool/ExportRun.h"
#include "export_tool/FreeMemory.h"
#include "export_tool/SaveDialog.h"

#include "common/ProgramCommandLines.h"
#include "common/ProgramFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdio>
#include <memory>

namespace {

// Writes raw UTF-8 bytes, whatever the console locale is. The flush lets a script reading a pipe
// see the line at once instead of when the buffer fills.
void printLine(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + "\r\n";
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// As printLine, but to stderr and with a bare line feed, so messages stay out of captured output.
void printError(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + "\n";
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// QT_QPA_PLATFORM is looked at first: with "offscreen" or "minimal" the answer is false even if
// DISPLAY is set, since nobody could see or close a dialog there.
bool displayAvailable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    const ExportParameters parameters = parseExportParameters(phv::cli::argumentsOf(argc, argv));
    // A negative result means there is nothing to answer early; zero or more is the exit code to
    // end with.
    const int early = phv::cli::answerEarly(phv::cli::exportToolSpec(), parameters.parsed);
    if (early >= 0)
        return early;
    if (parameters.parsed.arguments.isEmpty()) {
        printLine(exportUsageText());
        return 0;
    }

    const phv::ProgramEnvironment environment = phv::ProgramEnvironment::fromProcess();
    ExportRunOptions options;
    options.printLine = printLine;
    options.printError = printError;
    options.freeMemoryShare = [] { return freePhysicalMemoryShare(); };

    // An invalid function takes this branch too, even without SALIDA, so runExportTool deals with
    // it before a display is needed. QCoreApplication is enough here because no window opens.
    if (parameters.hasOutputName || !parameters.functionIsValid()) {
        QCoreApplication app(argc, argv);
        options.programFolder = phv::programFolderFor(phv::executableFolder(), environment);
        // A name of blanks only counts as missing. With an invalid function the check is skipped
        // and runExportTool gets the parameters as they are.
        if (parameters.hasOutputName && parameters.outputName.trimmed().isEmpty() && parameters.functionIsValid()) {
            printError(QStringLiteral("phvexport_v2: SALIDA needs a file name."));
            return 0;
        }
        ScriptedExportUi ui(parameters.outputName, printLine);
        return runExportTool(parameters, ui, options);
    }

    // Tested before the display, so this message is the one shown when both conditions hold.
    if (environment.noDialogs) {
        // Dialogs are switched off: the file dialog counts as cancelled.
        printError(QStringLiteral("phvexport_v2: dialogs are disabled (PLACEHARVEST_NO_DIALOGS=1): the save dialog "
                                  "counts as cancelled, nothing exported. Give the destination with SALIDA=<file>."));
        return 1;
    }
    // Must come before QApplication is constructed: Qt aborts the process when it can't connect to
    // a display.
    if (!displayAvailable()) {
        printError(QStringLiteral("phvexport_v2: no display for the save dialog. Give the destination with "
                                  "SALIDA=<file> to export without windows (see --help)."));
        return 0;
    }
    // Declared before the dialog UI, so it is destroyed after it; widgets must not outlive their
    // QApplication.
    QApplication app(argc, argv);
    options.programFolder = phv::programFolderFor(phv::executableFolder(), environment);
    options.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    DialogExportUi ui;
    return runExportTool(parameters, ui, options);
}
