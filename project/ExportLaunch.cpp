/*
 * Runs the export tool as a child process on the current project and waits for it while window
 * events keep being handled. The four export functions differ only in function letter and trace
 * label; each goes through launch() to runExportTool(), which polls the tool's output and hands
 * status text to the caller's callback. The flag context.flags.exportRunning is shared state that
 * turns away a second export, and a plain choice reported by the tool flows back into the
 * settings. The result lies between 0 and 255, where 0 also covers a tool that did not start or
 * crashed.
 */
#include "project/ExportLaunch.h"

#include "core/AppContext.h"
#include "core/Settings.h"
#include "core/Trace.h"
#include "core/Wait.h"
#include "common/ProgramFolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <optional>

namespace phv::project {

namespace {

QString cleanProgressLine(QString line)
{
    // Backspaces are not white space, so trimmed() alone would leave them in: "\b\b40 %\r\n"
    // becomes "40 %".
    line.remove(QChar(0x08));
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    return line.trimmed();
}

int launch(AppContext& context, const QString& function, const QString& label,
           const std::function<void(const QString&)>& status)
{
    phv::trace::line(label, -1);
    phv::trace::line(QStringLiteral("EXPORT_EXTERNO(\"") + function + QStringLiteral("\", \"") +
                         context.proyecto.rutaPROYECTO + QStringLiteral("\")"),
                     2);
    return runExportTool(context, function, status);
}

} // namespace

QStringList exportToolArguments(const AppContext& context, const QString& function)
{
    QStringList arguments{
        QStringLiteral("IDIOMA=") + context.proyecto.idiomaProyecto, QStringLiteral("FUNCION=") + function,
        QStringLiteral("RUTAPROYECTO=") + context.proyecto.rutaPROYECTO,
        QStringLiteral("HORARIOEN1COL=") + QString::number(context.config.CSVhorariosEn1Columna ? 1 : 0),
        QStringLiteral("OPINIONESEN1FILA=") + QString::number(context.config.CSVopinionesEn1Fila ? 1 : 0)};
    // Only when chosen, so the classic launch line stays as it always was.
    if (context.config.exportarPlano)
        arguments << QStringLiteral("PLANO=1");
    if (context.config.exportarColumnasExtra)
        arguments << QStringLiteral("COLUMNASEXTRA=1");
    return arguments;
}

int runExportTool(AppContext& context, const QString& function, const std::function<void(const QString&)>& status)
{
    // The loop below handles window events, so a second export button press could start
    // a second tool on the same project: only one export runs at a time.
    bool& running = context.flags.exportRunning;
    if (running) {
        phv::trace::line(QStringLiteral("EXPORT_EXTERNO(): an export is already running"), 1);
        return 0;
    }
    const QString program = phv::helperProgramPath(QStringLiteral("phvexport_v2.dat"));
    // This return comes before the flag is set, so a missing tool does not block later attempts.
    if (!QFileInfo(program).isExecutable())
        return 0;
    running = true;
    struct Release
    {
        // Clears the flag on each return below, also when the start fails. `process` is declared
        // later and so destroyed first, which ends a tool still alive after a failed start before
        // another export may begin.
        bool& running;
        ~Release() { running = false; }
    } release{running};

    QProcess process;
    process.setProgram(program);
    process.setArguments(exportToolArguments(context, function));
    process.setWorkingDirectory(phv::programFolder());
    process.start();
    if (!process.waitForStarted(10000))
        return 0;
    static const QString spinner = QStringLiteral("-\\|/");
    int spin = 0;
    QString progress;
    QString errors;
    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    std::optional<bool> plainChosen;
    // Sorts one line of output: the two PLANO lines are an answer to remember, and anything else
    // replaces the progress text. plainChosen stays empty when the tool reports no choice, which
    // differs from a reported 0.
    auto take = [&](const QString& line) {
        if (line == QLatin1String("PLANO=0") || line == QLatin1String("PLANO=1"))
            plainChosen = line.endsWith(QLatin1Char('1'));
        else
            progress = line;
    };
    // Takes whole lines only; a line still being written stays in the process buffer until its
    // line end arrives.
    auto readOutput = [&] {
        while (process.canReadLine())
            take(cleanProgressLine(QString::fromUtf8(process.readLine())));
        errors += QString::fromUtf8(process.readAllStandardError());
    };
    // The tool may show its own save dialog for as long as the user likes: no time limit.
    while (process.state() != QProcess::NotRunning) {
        readOutput();
        if (sinceUpdate.elapsed() > 120) {
            // The text is refreshed at most every 120 ms, although the loop turns more often. The
            // mark cycles through four characters, so spin 5 gives 5 % 4 = 1, the backslash; a
            // single "-" is shown doubled.
            const QChar mark = spinner.at(spin++ % spinner.size());
            if (status)
                status(progress + QLatin1Char(' ') + (mark == QLatin1Char('-') ? QStringLiteral("--") : QString(mark)));
            sinceUpdate.restart();
        }
        phv::responsiveWaitUnscaled(10);
    }
    process.waitForFinished(1000);
    // Output that arrived between the last poll and the end of the process is still unread here.
    readOutput();
    // A last line without a line end is not seen by canReadLine(), so it is fetched here and may
    // still be a PLANO answer.
    const QString rest = cleanProgressLine(QString::fromUtf8(process.readAllStandardOutput()));
    if (!rest.isEmpty())
        take(rest);
    // Saves only a real change: with exportarPlano at 1, "PLANO=0" stores 0 and writes the
    // settings, while "PLANO=1" writes nothing.
    if (plainChosen && *plainChosen != (context.config.exportarPlano != 0)) {
        context.config.exportarPlano = *plainChosen ? 1 : 0;
        phv::trace::line(QStringLiteral("Export plain choice: ") + QString::number(context.config.exportarPlano), 1);
        phv::settings::save(context);
    }
    if (status)
        status(progress);
    if (!errors.trimmed().isEmpty())
        phv::trace::line(QStringLiteral("Export errors: ") + errors.trimmed(), 1);
    // Only the low 8 bits count, so an exit code of 256 would be returned as 0. After a crash
    // exitCode() is not meaningful, so 0 is used.
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? (process.exitCode() & 0xFF) : 0;
    phv::trace::line(QStringLiteral("Export result: Exitcode: ") + QString::number(exitCode), 1);
    return exitCode;
}

int exportToCsv(AppContext& context, const std::function<void(const QString&)>& status)
{
    return launch(context, QStringLiteral("C"), QStringLiteral("Disco_CSV_EXPORT()"), status);
}

int exportToSpreadsheet(AppContext& context, const std::function<void(const QString&)>& status)
{
    return launch(context, QStringLiteral("X"), QStringLiteral("Disco_XLS_EXPORT()"), status);
}

int exportToJsonLines(AppContext& context, const std::function<void(const QString&)>& status)
{
    return launch(context, QStringLiteral("J"), QStringLiteral("Disco_JSONL_EXPORT()"), status);
}

int exportToGeoJson(AppContext& context, const std::function<void(const QString&)>& status)
{
    return launch(context, QStringLiteral("G"), QStringLiteral("Disco_GEOJSON_EXPORT()"), status);
}

} // namespace phv::project
