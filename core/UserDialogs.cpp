#include "core/UserDialogs.h"

#include <cstdio>

namespace phv {

using dialogs::Answer;

void UserDialogs::report(const QString& kind, const QString& title, const QString& text)
{
    const QString line = QStringLiteral("[%1] %2: %3").arg(kind, title, text);
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::function<void(const QString&)> sink;
    {
        QMutexLocker lock(&m_mutex);
        sink = m_traceSink;
    }
    if (sink)
        sink(line);
}

void UserDialogs::setPresenters(dialogs::MessagePresenter messages, dialogs::FilePresenter files)
{
    QMutexLocker lock(&m_mutex);
    m_messages = std::move(messages);
    m_files = std::move(files);
}

void UserDialogs::setTextPresenter(dialogs::TextPresenter texts)
{
    QMutexLocker lock(&m_mutex);
    m_texts = std::move(texts);
}

QString UserDialogs::askText(const dialogs::TextRequest& request)
{
    dialogs::TextPresenter presenter;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_nextTexts.isEmpty())
            return m_nextTexts.dequeue();
        presenter = m_texts;
    }
    if (m_suppressed || !presenter) {
        report(QStringLiteral("input cancelled"), request.title, request.prompt);
        return QString();
    }
    return presenter(request);
}

void UserDialogs::setNextText(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_nextTexts.enqueue(text);
}

void UserDialogs::setTraceSink(std::function<void(const QString&)> sink)
{
    QMutexLocker lock(&m_mutex);
    m_traceSink = std::move(sink);
}

Answer UserDialogs::ask(const dialogs::Request& request)
{
    dialogs::MessagePresenter presenter;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_nextAnswers.isEmpty()) {
            const Answer scripted = m_nextAnswers.dequeue();
            lock.unlock();
            report(QStringLiteral("scripted"), request.title, request.text);
            return scripted;
        }
        presenter = m_messages;
    }
    if (m_suppressed || !presenter) {
        report(QStringLiteral("message"), request.title, request.text);
        return request.safeAnswer;
    }
    return presenter(request);
}

QString UserDialogs::chooseFile(const dialogs::FileRequest& request)
{
    dialogs::FilePresenter presenter;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_nextFileNames.isEmpty())
            return m_nextFileNames.dequeue();
        presenter = m_files;
    }
    if (m_suppressed || !presenter) {
        report(QStringLiteral("file dialog cancelled"), request.title, request.startPath);
        return QString();
    }
    return presenter(request);
}

void UserDialogs::setNextAnswer(Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_nextAnswers.enqueue(answer);
}

void UserDialogs::setNextFileName(const QString& fileName)
{
    QMutexLocker lock(&m_mutex);
    m_nextFileNames.enqueue(fileName);
}

void UserDialogs::clearScriptedAnswers()
{
    QMutexLocker lock(&m_mutex);
    m_nextAnswers.clear();
    m_nextFileNames.clear();
    m_nextTexts.clear();
}

} // namespace phv
