#include "update/DownloadTools.h"

#include "core/Trace.h"
#include "core/UserDialogs.h"
#include "core/Wait.h"
#include "update/UpdateConstants.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

#include <functional>

namespace phv::tools {

namespace {

// Upper limits for one read, not sizes to wait for: a read hands over whatever has come. The
// smaller block for xh's body makes its progress steps finer.
constexpr qint64 ReadBlock = 4096;
constexpr qint64 XhBodyBlock = 2048;
// A tool that prints nothing for this long is taken as hung and ended (aria2 prints its
// summary only once a minute into a pipe).
constexpr qint64 ToolSilenceLimitMs = 5 * 60 * 1000;
// xh has no limits of its own and prints the body as it comes: silence means a stalled server.
constexpr qint64 XhSilenceLimitMs = 6000;
// Wget and aria2 get the same bounds as the built-in client: a short connect limit, a
// silence limit, and one try, so that a silent server costs seconds, not minutes.
const QStringList WgetLimits = {QStringLiteral("--tries=1"), QStringLiteral("--dns-timeout=3"),
                                QStringLiteral("--connect-timeout=3"), QStringLiteral("--read-timeout=6")};
const QStringList Aria2Limits = {QStringLiteral("--connect-timeout=3"), QStringLiteral("--timeout=6"),
                                 QStringLiteral("--max-tries=1")};
// Bounds both the kept end of the output and the kept error text. At 8192 bytes it holds at least
// the last two full reads of 4096.
constexpr int TailBytes = 8192;

void openUrl(const MissingToolSteps& missing, const QString& url)
{
    if (missing.openUrl) {
        missing.openUrl(url);
        return;
    }
    QProcess::startDetached(QStringLiteral("xdg-open"), {url});
}

// The user has been told that the program closes: recorded for the program, which ends
// itself in order (the update steps stop and the start-up ends).
void endProgram(const MissingToolSteps& missing)
{
    if (missing.endAsked)
        *missing.endAsked = true;
    trace::line(QStringLiteral("DESCARGA: falta la herramienta de descarga; el programa se cierra"), 0);
    if (missing.endProgram)
        missing.endProgram();
}

// The size must be above the limit: a file of 100 bytes counts as absent, one of 101 as present.
bool toolPresent(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > MinimumToolSize;
}

// Reads the digits at the start and ignores the rest: " 1234]" gives 1234. Text without leading
// digits gives 0, as does a number too large for qint64.
qint64 leadingNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    int digits = 0;
    while (digits < trimmed.size() && trimmed.at(digits).isDigit())
        ++digits;
    return trimmed.left(digits).toLongLong();
}

// One run of a tool: its output read in bounded blocks, its error output kept for the trace.
class ToolProcess
{
public:
    explicit ToolProcess(qint64 silenceLimitMs = ToolSilenceLimitMs) : m_silenceLimitMs(silenceLimitMs) {}

    bool start(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Plain ASCII messages: Wget quotes file names with typographic quotes otherwise.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QIODevice::ReadOnly);
        if (!m_process.waitForStarted(10000)) {
            trace::line(QStringLiteral("DESCARGA: no se pudo iniciar %1: %2")
                            .arg(QFileInfo(program).fileName(), m_process.errorString()));
            return false;
        }
        // The silence is counted from here until the first output comes, so read may be called
        // only after start has returned true.
        m_silence.start();
        return true;
    }

    // Up to `limit` bytes of output; empty when nothing came. ended tells that the tool has
    // ended and everything it printed has been read.
    QByteArray read(qint64 limit, bool* ended)
    {
        *ended = false;
        // Waits only when nothing is buffered and the tool still runs, and then for at most 5 ms,
        // so the caller soon gets control back.
        if (m_process.bytesAvailable() == 0 && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(5);
        // Error output is drained on each call but does not restart the silence timer; only
        // standard output does.
        m_errorTail += m_process.readAllStandardError();
        if (m_errorTail.size() > TailBytes)
            m_errorTail = m_errorTail.right(TailBytes);
        QByteArray bytes = m_process.read(limit);
        if (!bytes.isEmpty()) {
            m_silence.restart();
            return bytes;
        }
        // Reached only when the read gave nothing. Output left over from an ended tool is
        // therefore handed out first, and `ended` never comes together with bytes.
        if (m_process.state() == QProcess::NotRunning) {
            *ended = true;
        } else if (m_silence.elapsed() > m_silenceLimitMs) {
            trace::line(QStringLiteral("DESCARGA: %1 no responde; se detiene").arg(m_process.program()));
            // `ended` stays false on this call. The caller reads again and then finds the process
            // no longer running, so a hung tool leaves the loop the same way as one that finished.
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        return bytes;
    }

    // Reads the output block by block until the tool ends, handing each block to `onBlock`
    // and keeping the program responsive. Returns the end of the whole output, where a line
    // cut in two by the reads is whole again.
    QByteArray readToEnd(qint64 blockSize, const std::function<void(const QByteArray&)>& onBlock)
    {
        QByteArray tail;
        for (;;) {
            bool ended = false;
            const QByteArray bytes = read(blockSize, &ended);
            if (ended)
                break;
            if (!bytes.isEmpty()) {
                tail = (tail + bytes).right(TailBytes);
                onBlock(bytes);
            }
            responsiveWaitUnscaled(1); // a poll of the tool's output, not a fixed wait
        }
        return tail;
    }

    // The exit code means something only after a normal exit. A tool killed for its silence counts
    // as crashed, and so as failed.
    bool succeeded() const { return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0; }

    void traceErrors(const QString& tool) const
    {
        const QString text = QString::fromUtf8(m_errorTail).trimmed();
        if (!text.isEmpty())
            trace::line(tool + QStringLiteral(": ") + text.right(500));
    }

private:
    QProcess m_process;
    QByteArray m_errorTail;
    QElapsedTimer m_silence;
    qint64 m_silenceLimitMs;
};

// Swaps an "OK" for the file's text when the request asks for it; any other result passes through
// unchanged. With `deleteFile` the file is then only a carrier and is removed after reading. If it
// cannot be opened, the answer is empty, which means failure.
QString readBack(const QString& result, const DownloadRequest& request, bool deleteFile)
{
    if (!request.readBack || result != QLatin1String("OK"))
        return result;
    QFile file(request.destination);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    if (deleteFile)
        file.remove();
    return text;
}

// The check is needed because calling an empty std::function throws.
void showProgress(const DownloadRequest& request, const QString& percentage)
{
    if (request.progress)
        request.progress(progressText(percentage, request.prefix, request.suffix));
}

} // namespace

QString progressText(const QString& percentage, const QString& prefix, const QString& suffix)
{
    QString text = percentage;
    if (!prefix.isEmpty())
        text = prefix + QLatin1Char(' ') + text;
    if (!suffix.isEmpty())
        text += QLatin1Char(' ') + suffix;
    return text;
}

QString wgetPercentage(const QString& block)
{
    // The last "% " of the block ends the newest progress line; the (up to three) characters
    // before it are the figure.
    const int at = block.lastIndexOf(QLatin1String("% "));
    if (at < 0)
        return QString();
    // In "50K .... 51% 1.2M" the three characters before the sign are " 51", trimmed to "51";
    // "100%" fills all three. The qMax terms keep the start at 0, and the length right, when the
    // sign stands nearer than three characters to the block's start.
    const QString figure = block.mid(qMax(0, at - 3), at - qMax(0, at - 3)).trimmed();
    return figure + QLatin1Char('%');
}

bool wgetSavedComplete(const QString& block, const QString& destination)
{
    const QString name = QString(destination).replace(QLatin1Char('\\'), QLatin1Char('/'));
    int at = block.indexOf(QLatin1Char('\'') + name + QStringLiteral("' saved ["));
    // Wget uses typographic quotes in some locales; the plain form is what LC_ALL=C gives.
    if (at < 0)
        at = block.indexOf(QChar(0x2018) + name + QChar(0x2019) + QStringLiteral(" saved ["));
    if (at < 0)
        return false;
    // From "saved [1234/1234]" the text after the bracket is split at the slash. The second part
    // still carries "]" and what follows, which leadingNumber ignores. Without a total there is
    // nothing to compare, so the answer is false.
    const QString counts = block.mid(block.indexOf(QLatin1String("saved ["), at) + 7);
    const QString received = counts.section(QLatin1Char('/'), 0, 0);
    const QString total = counts.section(QLatin1Char('/'), 1, 1);
    if (total.isEmpty())
        return false;
    return leadingNumber(received) == leadingNumber(total);
}

QString aria2Percentage(const QString& block)
{
    const int at = block.indexOf(QLatin1String("%) CN:"));
    if (at < 0)
        return QString();
    // Five characters back is enough to reach the opening bracket even for "(100%". From "iB(39%)
    // CN:1" the text between the brackets is "39%".
    const QString from = block.mid(qMax(0, at - 5));
    return from.section(QLatin1Char('('), 1, 1).section(QLatin1Char(')'), 0, 0).trimmed();
}

QString xhContentLength(const QString& block)
{
    // Header names may come in any letter case, so the search runs on a lower-case copy.
    // "Content-Length: 1234" gives "1234"; a header without digits gives "0", which runXh treats
    // as no size.
    const int at = block.toLower().indexOf(QLatin1String("content-length:"));
    if (at < 0)
        return QString();
    return QString::number(leadingNumber(block.mid(at).section(QLatin1Char(':'), 1, 1)));
}

Tool chooseTool(const QString& programFolder)
{
    if (toolPresent(programFolder + QLatin1String(WgetFile)))
        return Tool::Wget;
    if (toolPresent(programFolder + QLatin1String(XhFile)))
        return Tool::Xh;
    if (toolPresent(programFolder + QLatin1String(Aria2File)))
        return Tool::Aria2;
    return Tool::None;
}

QString downloadWithTool(const DownloadRequest& request, const QString& programFolder, const QString& makerSite,
                         const MissingToolSteps& endSteps)
{
    switch (chooseTool(programFolder)) {
    case Tool::Wget:
        return runWget(request, programFolder);
    case Tool::Xh:
        return runXh(request, programFolder);
    case Tool::Aria2:
        return runAria2(request, programFolder);
    case Tool::None:
        break;
    }
    const QString title = QStringLiteral("WGET NO ENCONTRADO");
    const QString missing = QStringLiteral("NO SE HA ENCONTRADO archivo WGET.dat");
    const QString where = QStringLiteral("(Download and copy it to the main executable folder)");
    if (makerSite.isEmpty()) {
        // Nowhere to offer: tell what is missing and let the download fail.
        endSteps.dialogs->inform(title, missing + QStringLiteral("\n\n") + where, dialogs::Icon::Warning);
        return QString();
    }
    QString site = makerSite;
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    const QString siteName = QUrl(site).host().isEmpty() ? site : QUrl(site).host();
    const dialogs::Answer answer = endSteps.dialogs->ask(
        {title, missing + QStringLiteral("\n\nDownload from ") + siteName + QStringLiteral("?\n\n") + where,
         dialogs::Buttons::YesNo, dialogs::Icon::Warning, dialogs::Answer::No});
    if (answer != dialogs::Answer::Yes)
        return QString();
    openUrl(endSteps, site + QLatin1String(update::WgetDownloadPath));
    endSteps.dialogs->inform(QStringLiteral("Closing Program"),
                             QStringLiteral("This software will now close. Reopen it when WGET.dat is in the main "
                                            "executable folder.\r\n(") +
                                 programFolder + QLatin1Char(')'));
    endProgram(endSteps);
    return QString();
}

QString runWget(const DownloadRequest& request, const QString& programFolder)
{
    ToolProcess tool;
    if (!tool.start(programFolder + QLatin1String(WgetFile),
                    WgetLimits + QStringList{QStringLiteral("-v"), QStringLiteral("-o"), QStringLiteral("-"),
                                             QStringLiteral("-O"), request.destination, request.url}))
        return QString();
    responsiveWait(100, request.waitScale);
    QString result;
    const QByteArray tail = tool.readToEnd(ReadBlock, [&](const QByteArray& bytes) {
        const QString percentage = wgetPercentage(QString::fromUtf8(bytes).trimmed());
        if (!percentage.isEmpty()) {
            if (percentage == QLatin1String("100%"))
                result = QStringLiteral("OK");
            showProgress(request, percentage);
        }
    });
    // The closing line may fall across two reads, so the end of the whole log is searched.
    if (wgetSavedComplete(QString::fromUtf8(tail), request.destination))
        result = QStringLiteral("OK");
    if (result.isEmpty())
        tool.traceErrors(QStringLiteral("wget"));
    return readBack(result, request, true);
}

QString xhHeaderValue(const QString& url, const QString& item, const QString& programFolder)
{
    // Asks for the headers alone, in a separate run of xh. When several blocks hold a length the
    // last one counts, and a block without one leaves the earlier value standing.
    ToolProcess tool(XhSilenceLimitMs);
    if (!tool.start(programFolder + QLatin1String(XhFile), {QStringLiteral("--headers"), url}))
        return QString();
    const bool wantsLength = item == QLatin1String("tamfichero");
    QString value;
    const QByteArray all = tool.readToEnd(ReadBlock, [&](const QByteArray& bytes) {
        const QString block = QString::fromUtf8(bytes).trimmed();
        if (!wantsLength)
            value = block;
        else if (!xhContentLength(block).isEmpty())
            value = xhContentLength(block);
    });
    // A header line cut in two by the reads is still found in the whole output.
    if (wantsLength && value.isEmpty())
        value = xhContentLength(QString::fromUtf8(all));
    return value;
}

QString runXh(const DownloadRequest& request, const QString& programFolder)
{
    // xh's body output carries no percentage, so the size is fetched first. An absent or zero
    // length ends the download here, which also keeps the division below from dividing by zero.
    const qint64 size = xhHeaderValue(request.url, QStringLiteral("tamfichero"), programFolder).toLongLong();
    if (size <= 0)
        return QString();
    ToolProcess tool(XhSilenceLimitMs);
    if (!tool.start(programFolder + QLatin1String(XhFile), {QStringLiteral("--download"), request.url}))
        return QString();
    QFile file(request.destination);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        trace::line(QStringLiteral("DESCARGA: no se pudo crear ") + request.destination);
        // The tool is already running at this point; leaving the function destroys its QProcess,
        // which kills it.
        return QString();
    }
    qint64 total = 0;
    QString percentage;
    bool writeFailed = false;
    tool.readToEnd(XhBodyBlock, [&](const QByteArray& bytes) {
        // Once true this stays true, so a later good write cannot hide an earlier failed one.
        writeFailed |= file.write(bytes) != bytes.size();
        total += bytes.size();
        // The fraction is cut off, not rounded: 999 of 1000 bytes is still 99%, so a download one
        // byte short does not reach the "100%" tested below. Progress is reported only when the
        // whole number changes.
        const QString now = QString::number(static_cast<qint64>(total * 100.0 / size)) + QLatin1Char('%');
        if (now != percentage) {
            percentage = now;
            showProgress(request, percentage);
        }
    });
    file.close();
    const QString result = percentage == QLatin1String("100%") && !writeFailed ? QStringLiteral("OK") : QString();
    if (result.isEmpty())
        tool.traceErrors(QStringLiteral("xh"));
    return readBack(result, request, true);
}

QString runAria2(const DownloadRequest& request, const QString& programFolder)
{
    const QString destination = QString(request.destination).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo target(destination);
    ToolProcess tool;
    // aria2 takes the folder and the file name apart, as "-d" and "-o". Without
    // "--allow-overwrite" it would not replace a file that already has this name.
    if (!tool.start(programFolder + QLatin1String(Aria2File),
                    Aria2Limits + QStringList{QStringLiteral("--file-allocation=none"),
                                              QStringLiteral("--allow-overwrite"), QStringLiteral("-d"), target.path(),
                                              QStringLiteral("-o"), target.fileName(), request.url}))
        return QString();
    tool.readToEnd(ReadBlock, [&](const QByteArray& bytes) {
        const QString percentage = aria2Percentage(QString::fromUtf8(bytes).trimmed());
        if (!percentage.isEmpty())
            showProgress(request, percentage);
    });
    // The percentages are for display only here, because the summary comes too seldom to show the
    // end of a download.
    const QString result = tool.succeeded() ? QStringLiteral("OK") : QString();
    if (result.isEmpty())
        tool.traceErrors(QStringLiteral("aria2"));
    // Unlike the other two runners, this one keeps the file on disk after its text has been read
    // back.
    return readBack(result, request, false);
}

} // namespace phv::tools
