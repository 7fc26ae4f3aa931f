#include "app/QtDiagnostics.h"

#include "core/Trace.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>

namespace phv::ui {

namespace {

std::atomic_bool g_warningsToStandardError{true};

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QString line = QStringLiteral("QT %1%2: %3")
                             .arg(QLatin1String(levelName(type)))
                             .arg(context.category && qstrcmp(context.category, "default") != 0
                                      ? QStringLiteral(" ") + QLatin1String(context.category)
                                      : QString())
                             .arg(text);
    // A warning raised while the trace itself writes (a full disk) must not come back to it.
    thread_local bool inTrace = false;
    if (!inTrace) {
        inTrace = true;
        phv::trace::line(line, -1);
        inTrace = false;
    }
    const bool serious = type == QtCriticalMsg || type == QtFatalMsg;
    if (serious || (type == QtWarningMsg && g_warningsToStandardError)) {
        const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void sendQtDiagnosticsToTrace(bool warningsToStandardError)
{
    g_warningsToStandardError = warningsToStandardError;
    qInstallMessageHandler(handleMessage);
}

} // namespace phv::ui
