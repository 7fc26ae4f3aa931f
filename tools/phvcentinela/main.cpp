// phvcentinela.dat: started by the main program without arguments; watches the program
// folder's heartbeat and restarts the program after it died during a run. One watchdog per
// program folder: a second one started while the first runs leaves at once.
#include "tools/phvcentinela/Sentinel.h"

#include "common/ProgramCommandLines.h"
#include "common/ProgramEnvironment.h"
#include "common/ProgramFolder.h"

#include <QCoreApplication>
#include <QLockFile>

int main(int argc, char** argv)
{
    const phv::cli::ProgramSpec& spec = phv::cli::watchdogSpec();
    const int early = phv::cli::answerEarly(spec, phv::cli::parse(spec, phv::cli::argumentsOf(argc, argv)));
    if (early >= 0)
        return early;
    QCoreApplication app(argc, argv);
    const phv::ProgramEnvironment environment = phv::ProgramEnvironment::fromProcess();
    const QString folder = phv::programFolderFor(phv::executableFolder(), environment);

    QLockFile lock(folder + QStringLiteral("phvcentinela.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return 0;

    Sentinel sentinel(folder, Sentinel::configuredStaleSeconds(folder, environment.watchdogStaleSeconds));
    QObject::connect(&sentinel, &Sentinel::finished, &app, &QCoreApplication::quit);
    sentinel.start();
    return app.exec();
}
