// mailfetch.dat: crawls a place's web site and prints the e-mail addresses it finds. The main
// program joins the printed lines into the place's e-mail field; it may end the crawler at any
// moment, so every address is printed, flushed, as soon as it is found.

#include "CommandLine.h"
#include "IgnoreList.h"
#include "SiteCrawler.h"

#include "common/CommandLine.h"
#include "common/ProgramFolder.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <mutex>
#include <thread>

namespace {

std::mutex outputMutex;

// Ends the process at the time limit, whatever the crawl is doing (a resolver or a parser
// that does not return): what was printed stays printed.
class HardLimit
{
public:
    explicit HardLimit(qint64 limitMs)
        : m_thread([this, limitMs] {
              std::unique_lock lock(m_mutex);
              if (m_done.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return m_finished; }))
                  return;
              std::lock_guard output(outputMutex);
              std::fflush(stdout);
              std::_Exit(0);
          })
    {}
    ~HardLimit()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    mailfetch::Options options;
    const QString error = mailfetch::parseCommandLine(app.arguments().mid(1), options);
    if (options.help || options.version) {
        const QString text = options.help ? mailfetch::usageText()
                                          : phv::cli::versionText(QStringLiteral("mailfetch.dat")) + QLatin1Char('\n');
        std::fputs(text.toUtf8().constData(), stdout);
        return 0;
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n%s", error.toUtf8().constData(), mailfetch::usageText().toUtf8().constData());
        return 2;
    }
    const qint64 limitMs = options.limits.budgetMs;
    HardLimit hardLimit(limitMs);
    // The crawl itself stops a little earlier, so that it ends on its own.
    options.limits.budgetMs = std::max<qint64>(1, limitMs - std::min<qint64>(500, limitMs / 10));

    const QStringList ignored =
        options.applyIgnoreList ? mailfetch::loadIgnoreList(phv::programFolder()) : QStringList();
    int printed = 0;
    mailfetch::SiteCrawler crawler(options.limits);
    crawler.setAddressFound([&](const QString& address) {
        if (mailfetch::withoutIgnored({address}, ignored).isEmpty())
            return;
        const QByteArray line = ((printed++ ? QStringLiteral("; ") : QString()) + address + QLatin1Char('\n')).toUtf8();
        std::lock_guard output(outputMutex);
        std::fputs(line.constData(), stdout);
        std::fflush(stdout);
    });
    curl_global_init(CURL_GLOBAL_DEFAULT);
    crawler.crawl(mailfetch::startUrlFrom(options.urlBase));
    curl_global_cleanup();
    return 0;
}
