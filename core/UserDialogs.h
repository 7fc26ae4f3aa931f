#pragma once
// Every message box, question and file dialog of the program goes through here.
//
// With PLACEHARVEST_NO_DIALOGS=1 (tests, batch runs) nothing is shown: title and text go
// to standard error and to the trace, a question takes the answer that keeps the user's
// data (the caller names it), a file dialog counts as cancelled. Tests of a dialog's own
// behaviour script the next answers with setNextAnswer / setNextFileName.

#include <QMutex>
#include <QQueue>
#include <QString>
#include <functional>

namespace phv::dialogs {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Cancel, Yes, No };

struct Request
{
    QString title;
    QString text;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    Answer safeAnswer = Answer::Ok; // taken when nobody can answer
};

struct FileRequest
{
    QString title;
    QString startPath;
    QString filter; // Qt filter text, e.g. "CSV (*.csv)"
    bool save = false;
};

struct TextRequest
{
    QString title;
    QString prompt;
    QString defaultText;
};

using MessagePresenter = std::function<Answer(const Request&)>;
using FilePresenter = std::function<QString(const FileRequest&)>;
// Empty text: cancelled.
using TextPresenter = std::function<QString(const TextRequest&)>;

} // namespace phv::dialogs

namespace phv {

// The program's boxes, owned by the application context (a copy of the context shows the same
// boxes). Safe to call from any thread; the presenters themselves belong to the GUI thread.
class UserDialogs
{
public:
    // `suppressed`: nothing is shown (the no-dialogs switch of the program's environment).
    explicit UserDialogs(bool suppressed) : m_suppressed(suppressed) {}
    UserDialogs(const UserDialogs&) = delete;
    UserDialogs& operator=(const UserDialogs&) = delete;

    // The GUI installs the real boxes; until then (or headless) nothing is shown.
    void setPresenters(dialogs::MessagePresenter messages, dialogs::FilePresenter files);
    void setTextPresenter(dialogs::TextPresenter texts);

    dialogs::Answer ask(const dialogs::Request& request);
    void inform(const QString& title, const QString& text, dialogs::Icon icon = dialogs::Icon::Information)
    {
        ask({title, text, dialogs::Buttons::Ok, icon, dialogs::Answer::Ok});
    }
    // Empty text: cancelled.
    QString chooseFile(const dialogs::FileRequest& request);
    // An input box; empty text: cancelled (also when nobody can answer).
    QString askText(const dialogs::TextRequest& request);

    // Test hooks: the next calls answer with these values, first in first out.
    void setNextAnswer(dialogs::Answer answer);
    void setNextFileName(const QString& fileName);
    void setNextText(const QString& text);
    void clearScriptedAnswers();

    // Trace sink for suppressed dialogs (set by whoever owns the trace).
    void setTraceSink(std::function<void(const QString&)> sink);

    bool suppressed() const { return m_suppressed; }

private:
    void report(const QString& kind, const QString& title, const QString& text);

    const bool m_suppressed;
    QMutex m_mutex;
    dialogs::MessagePresenter m_messages;
    dialogs::FilePresenter m_files;
    dialogs::TextPresenter m_texts;
    QQueue<QString> m_nextTexts;
    QQueue<dialogs::Answer> m_nextAnswers;
    QQueue<QString> m_nextFileNames;
    std::function<void(const QString&)> m_traceSink;
};

} // namespace phv
