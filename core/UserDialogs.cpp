#include "core/UserDialogs.h"

#include "common/ProgramEnvironment.h"

#include <QMutex>
#include <QQueue>

#include <cstdio>

namespace phv::dialogs {

namespace {
struct State
{
    QMutex mutex;
    MessagePresenter messages;
    FilePresenter files;
    TextPresenter texts;
    QQueue<QString> nextTexts;
    QQueue<Answer> nextAnswers;
    QQueue<QString> nextFileNames;
    std::function<void(const QString&)> traceSink;
};

State& state()
{
    static State instance;
    return instance;
}

void report(const QString& kind, const QString& title, const QString& text)
{
    const QString line = QStringLiteral("[%1] %2: %3").arg(kind, title, text);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::function<void(const QString&)> sink;
    {
        QMutexLocker lock(&state().mutex);
        sink = state().traceSink;
    }
    if (sink)
        sink(line);
}
} // namespace

bool dialogsSuppressed()
{
    return ProgramEnvironment::fromProcess().noDialogs;
}

void setPresenters(MessagePresenter messages, FilePresenter files)
{
    QMutexLocker lock(&state().mutex);
    state().messages = std::move(messages);
    state().files = std::move(files);
}

void setTextPresenter(TextPresenter texts)
{
    QMutexLocker lock(&state().mutex);
    state().texts = std::move(texts);
}

QString askText(const TextRequest& request)
{
    TextPresenter presenter;
    {
        QMutexLocker lock(&state().mutex);
        if (!state().nextTexts.isEmpty())
            return state().nextTexts.dequeue();
        presenter = state().texts;
    }
    if (dialogsSuppressed() || !presenter) {
        report(QStringLiteral("input cancelled"), request.title, request.prompt);
        return QString();
    }
    return presenter(request);
}

void setNextText(const QString& text)
{
    QMutexLocker lock(&state().mutex);
    state().nextTexts.enqueue(text);
}

void setTraceSink(std::function<void(const QString&)> sink)
{
    QMutexLocker lock(&state().mutex);
    state().traceSink = std::move(sink);
}

Answer ask(const Request& request)
{
    MessagePresenter presenter;
    {
        QMutexLocker lock(&state().mutex);
        if (!state().nextAnswers.isEmpty()) {
            const Answer scripted = state().nextAnswers.dequeue();
            lock.unlock();
            report(QStringLiteral("scripted"), request.title, request.text);
            return scripted;
        }
        presenter = state().messages;
    }
    if (dialogsSuppressed() || !presenter) {
        report(QStringLiteral("message"), request.title, request.text);
        return request.safeAnswer;
    }
    return presenter(request);
}

QString chooseFile(const FileRequest& request)
{
    FilePresenter presenter;
    {
        QMutexLocker lock(&state().mutex);
        if (!state().nextFileNames.isEmpty())
            return state().nextFileNames.dequeue();
        presenter = state().files;
    }
    if (dialogsSuppressed() || !presenter) {
        report(QStringLiteral("file dialog cancelled"), request.title, request.startPath);
        return QString();
    }
    return presenter(request);
}

void setNextAnswer(Answer answer)
{
    QMutexLocker lock(&state().mutex);
    state().nextAnswers.enqueue(answer);
}

void setNextFileName(const QString& fileName)
{
    QMutexLocker lock(&state().mutex);
    state().nextFileNames.enqueue(fileName);
}

void clearScriptedAnswers()
{
    QMutexLocker lock(&state().mutex);
    state().nextAnswers.clear();
    state().nextFileNames.clear();
    state().nextTexts.clear();
}

} // namespace phv::dialogs
