#pragma once
// Every message box, question and file dialog of the program goes through here.
//
// With PLACEHARVEST_NO_DIALOGS=1 (tests, batch runs) nothing is shown: title and text go
// to standard error and to the trace, a question takes the answer that keeps the user's
// data (the caller names it), a file dialog counts as cancelled. Tests of a dialog's own
// behaviour script the next answers with setNextAnswer / setNextFileName.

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

// The GUI installs the real boxes; until then (or headless) nothing is shown.
using MessagePresenter = std::function<Answer(const Request&)>;
using FilePresenter = std::function<QString(const FileRequest&)>;
void setPresenters(MessagePresenter messages, FilePresenter files);
// Empty text: cancelled.
using TextPresenter = std::function<QString(const TextRequest&)>;
void setTextPresenter(TextPresenter texts);

Answer ask(const Request& request);
inline void inform(const QString& title, const QString& text, Icon icon = Icon::Information)
{
    ask({title, text, Buttons::Ok, icon, Answer::Ok});
}
// Empty text: cancelled.
QString chooseFile(const FileRequest& request);
// An input box; empty text: cancelled (also when nobody can answer).
QString askText(const TextRequest& request);

// Test hooks: the next calls answer with these values, first in first out.
void setNextAnswer(Answer answer);
void setNextFileName(const QString& fileName);
void setNextText(const QString& text);
void clearScriptedAnswers();

// Trace sink for suppressed dialogs (set by whoever owns the trace).
void setTraceSink(std::function<void(const QString&)> sink);

bool dialogsSuppressed();

} // namespace phv::dialogs
