#include "project/ExportLaunch.h"

#include "app/core/AppContext.h"
#include "app/core/Trace.h"
#include "app/core/Wait.h"
#include "common/ProgramFolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace phv::project {

namespace {

QString cleanProgressLine(QString line)
{
    line.remove(QChar(0x08));
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    return line.trimmed();
}

int launch(const AppContext& context, const QString& function, const QString& label,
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
    return {QStringLiteral("IDIOMA=") + context.proyecto.idiomaProyecto, QStringLiteral("FUNCION=") + function,
            QStringLiteral("RUTAPROYECTO=") + context.proyecto.rutaPROYECTO,
            QStringLiteral("HORARIOEN1COL=") + QString::number(context.config.CSVhorariosEn1Columna ? 1 : 0),
            QStringLiteral("OPINIONESEN1FILA=") + QString::number(context.config.CSVopinionesEn1Fila ? 1 : 0)};
}

int runExportTool(const AppContext& context, const QString& function,
                  const std::function<void(const QString&)>& status)
{
    const QString program = phv::helperProgramPath(QStringLiteral("phvexport_v2.dat"));
    if (!QFileInfo(program).isExecutable())
        return 0;
    QProcess process;
    process.setProgram(program);
    process.setArguments(exportToolArguments(context, function));
    process.setWorkingDirectory(phv::programFolder());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(10000))
        return 0;
    static const QString spinner = QStringLiteral("-\\|/");
    int spin = 0;
    QString progress;
    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    auto readLines = [&] {
        while (process.canReadLine())
            progress = cleanProgressLine(QString::fromUtf8(process.readLine()));
    };
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(20);
        readLines();
        if (sinceUpdate.elapsed() > 120) {
            const QChar mark = spinner.at(spin++ % spinner.size());
            if (status)
                status(progress + QLatin1Char(' ') + (mark == QLatin1Char('-') ? QStringLiteral("--") : QString(mark)));
            sinceUpdate.restart();
        }
        phv::responsiveWaitUnscaled(0);
    }
    readLines();
    const QString rest = cleanProgressLine(QString::fromUtf8(process.readAll()));
    if (!rest.isEmpty())
        progress = rest;
    if (status)
        status(progress);
    const int exitCode = process.exitStatus() == QProcess::NormalExit ? (process.exitCode() & 0xFF) : 0;
    phv::trace::line(QStringLiteral("Export result: Exitcode: ") + QString::number(exitCode), 1);
    return exitCode;
}

int exportToCsv(const AppContext& context, const std::function<void(const QString&)>& status)
{
    return launch(context, QStringLiteral("C"), QStringLiteral("Disco_CSV_EXPORT()"), status);
}

int exportToSpreadsheet(const AppContext& context, const std::function<void(const QString&)>& status)
{
    return launch(context, QStringLiteral("X"), QStringLiteral("Disco_XLS_EXPORT()"), status);
}

} // namespace phv::project
