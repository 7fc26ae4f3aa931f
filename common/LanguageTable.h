#pragma once
// The interface texts: a control text map (key -> caption), the numbered message table
// (0..112) and the texts of our own (ids from msg::OwnTextFirst, common/MessageIds.h).
// English and Spanish are built in; other languages come from "<name>.lang" files in the
// program folder.
//
// A language file translates an own text in its key part, as a key line "Message_" + the id's
// name in MessageIds.h (e.g. "Message_RunEndTitle") and the caption line after it. An own text
// the file leaves out keeps the built-in one: Spanish for the language "spanish", English for
// any other (also before any load).

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class LanguageTable
{
public:
    static constexpr int MessageCount = 113;

    LanguageTable();

    // Fills the control text map with every built-in key and its Spanish caption.
    void seedControlTexts();

    // Loads the language called `name` (any letter case): "english", "spanish" or the file
    // "<name in lower case>.lang" in `programFolder`. A missing, empty or unreadable file, an
    // empty name or one that is not a plain file name falls back to English; a text of fewer
    // than 111 lines is completed from Spanish, and so are the messages past the last one of a
    // longer text. Captions of keys the language omits keep their previous value.
    void load(const QString& name, const QString& programFolder);

    // Loads a language text directly (the content of a ".lang" file).
    void loadText(const QString& languageText);

    // Empty for a key the map does not hold.
    QString caption(const QString& key) const;
    // Message 0..112 or an own text; empty for any other number.
    QString message(int number) const;
    QStringList keys() const;

    // The built-in language texts, in ".lang" form.
    static QString builtInEnglish();
    static QString builtInSpanish();

private:
    // The built-in texts keep the blanks at their line ends ("email  "); texts read from
    // files are trimmed.
    void loadLanguageText(const QString& languageText, bool keepLineBlanks);
    void apply(const QVector<QPair<QString, QString>>& captions, const QStringList& messages);
    void takeBuiltInOwnTexts(bool spanish);

    QHash<QString, QString> m_captions;
    QVector<QString> m_messages;
    QVector<QString> m_ownTexts; // from msg::OwnTextFirst
};
