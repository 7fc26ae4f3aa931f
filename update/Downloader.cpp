/*
 * Downloads a URL either to a file or as text, with the settings choosing between the built-in
 * client and the outside tools. With the built-in client, the file download asks for the size,
 * drives one in-memory transfer by polling, and writes the destination only once the transfer has
 * finished. The text download falls back on the file download when the page it gets is an error
 * page, and passes its result through the line break clean-up.
 */
#include "update/Downloader.h"

#include "core/Trace.h"
#include "core/Wait.h"
#include "update/DownloadTools.h"
#include "update/HttpClient.h"
#include "update/UpdateConstants.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace phv::update {

bool downloadFile(const QString& url, const QString& destination, const DownloadSettings& settings,
                  ByteProgress* progress)
{
    if (settings.useWget) {
        tools::downloadWithTool({url, destination, false, {}, {}, {}, settings.waitScale}, settings.programFolder,
                                settings.makerSite, settings.missingTool);
        return false;
    }
    QString address = url;
    // The later steps depend on this size: it sets the progress maximum and is given to start() as
    // the expected size.
    qint64 size = http::contentLength(address);
    // Only an https address gets a second chance over http; an http one would ask the same again.
    if (size == -1 && address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)) {
        address.replace(0, 6, QStringLiteral("http:"));
        size = http::contentLength(address);
    }
    // A length of 0 is refused like -1, so an empty file is never stored.
    if (size <= 0)
        return false;
    if (progress)
        progress->setProgressMaximum(size);
    http::AsyncDownload download;
    // The empty path keeps the data in memory, so a failed transfer leaves a file already at the
    // destination untouched.
    if (!download.start(address, QString(), size))
        return false;
    for (;;) {
        const http::AsyncDownload::State state = download.poll();
        if (state == http::AsyncDownload::State::Failed) {
            trace::line(QStringLiteral("DESCARGA: ") + address + QStringLiteral(" - ") + download.errorText());
            return false;
        }
        if (state == http::AsyncDownload::State::Finished) {
            QFile file(destination);
            const QByteArray data = download.data();
            // A short write counts as a failure as well, and the partly written file is removed.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
                trace::line(QStringLiteral("DESCARGA: no se pudo escribir ") + destination + QStringLiteral(" - ") +
                            file.errorString());
                file.remove();
                return false;
            }
            file.close();
            if (progress)
                progress->setProgressValue(size);
            responsiveWait(20, settings.waitScale);
            return true;
        }
        if (progress)
            progress->setProgressValue(download.bytesReceived());
        responsiveWait(5, settings.waitScale);
        responsiveWait(5, settings.waitScale);
    }
}

QString normaliseLineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // Runs are collapsed after both replacements, so "a\r\n\r\nb\n" is "a\r\rb\r" here, then
    // "a\rb\r", and finally "a\rb".
    static const QRegularExpression runs(QStringLiteral("\r{2,}"));
    text.replace(runs, QStringLiteral("\r"));
    while (text.size() >= 2 && text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    int start = 0;
    int end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString fetchText(const QString& url, const DownloadSettings& settings)
{
    QString text;
    if (settings.useWget) {
        const QString temporary = QDir::tempPath() + QLatin1Char('/') + QLatin1String(ManifestTempName);
        text = tools::downloadWithTool({url, temporary, true, {}, {}, {}, settings.waitScale}, settings.programFolder,
                                       settings.makerSite, settings.missingTool);
    } else {
        bool ok = false;
        const QByteArray data = http::fetch(url, &ok);
        if (ok)
            text = QString::fromUtf8(data);
        // Reached with text only when the fetch succeeded, so this catches an error page delivered
        // as a normal answer.
        if (text.contains(QLatin1String("Error 404 Not Found"))) {
            // Cleared first, so that a failing second attempt gives an empty text and not the
            // error page.
            text.clear();
            QTemporaryFile file(QDir::tempPath() + QStringLiteral("/~XXXXXX"));
            file.setAutoRemove(true);
            if (file.open()) {
                const QString path = file.fileName();
                // Closing keeps the file and its name; downloadFile() opens the path itself, and
                // the file goes when `file` leaves scope.
                file.close();
                if (downloadFile(url, path, settings)) {
                    QFile again(path);
                    if (again.open(QIODevice::ReadOnly))
                        text = QString::fromUtf8(again.readAll());
                }
            }
        }
    }
    return normaliseLineBreaks(text);
}

} // namespace phv::update
