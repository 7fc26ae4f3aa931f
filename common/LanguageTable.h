#pragma once
// The interface texts: a control text map (key -> caption) and the numbered message
// table (0..112). English and Spanish are built in; other languages come from
// "<name>.lang" files in the program folder.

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

    // Loads the language called `name` ("english", "spanish" or a ".lang" file found in
    // `programFolder`), following the loader rules: a missing or empty file falls back to
    // English, a truncated one is completed from Spanish.
    void load(const QString& name, const QString& programFolder);

    // Loads a language text directly (the content of a ".lang" file).
    void loadText(const QString& languageText);

    QString caption(const QString& key) const;
    QString message(int number) const;
    QStringList keys() const;

    // The built-in language texts, in ".lang" form.
    static QString builtInEnglish();
    static QString builtInSpanish();

private:
    void apply(const QVector<QPair<QString, QString>>& captions, const QStringList& messages);

    QHash<QString, QString> m_captions;
    QVector<QString> m_messages;
};
