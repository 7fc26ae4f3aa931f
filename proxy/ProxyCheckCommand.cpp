#include "proxy/ProxyCheckCommand.h"

#include "common/Endpoints.h"
#include "common/ProgramFolder.h"
#include "proxy/ProxyCheck.h"
#include "proxy/ProxyList.h"

#include <QCoreApplication>

#include <cstdio>

namespace phv::proxy {

namespace {

void printOut(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void printError(const QString& line)
{
    std::fputs((QStringLiteral("placeharvest --check-proxies: ") + line + QLatin1Char('\n')).toUtf8().constData(),
               stderr);
}

} // namespace

int runCheckProxies(const QString& listFile, int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString path = listFile.isEmpty() ? defaultProxyListPath() : listFile;

    const ProxyList list = readProxyList(path);
    for (const QString& problem : list.problems)
        printError(problem);
    if (list.proxies.isEmpty()) {
        printError(list.fileFound ? QStringLiteral("%1 holds no usable proxy").arg(path)
                                  : QStringLiteral("%1 does not exist").arg(path));
        return 2;
    }
    const Endpoints endpoints = Endpoints::load(inProgramFolder(QStringLiteral("endpoints.json")));
    const QUrl site(endpoints.mapSite + QStringLiteral("/maps?hl=en"));
    const QVector<block::BlockRecogniser> recognisers = block::blockRecognisers(endpoints);
    int working = 0;
    for (const ProxyAddress& proxy : list.proxies) {
        const ProxyCheckResult result = checkProxy(proxy, site, recognisers);
        if (result.works())
            ++working;
        printOut(checkLine(proxy, result));
    }
    printOut(QStringLiteral("%1 of %2 proxies work").arg(working).arg(list.proxies.size()));
    return working > 0 ? 0 : 1;
}

} // namespace phv::proxy
