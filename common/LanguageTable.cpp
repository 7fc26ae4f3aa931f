#include "common/LanguageTable.h"

#include "common/BuiltInLanguage.h"
#include "common/MessageIds.h"
#include "common/OwnTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A language text with fewer lines than this is taken as truncated and completed from Spanish.
constexpr int kCompleteLanguageLines = 111;

const QString kEndOfKeys = QStringLiteral("_END_");

struct ParsedLanguage
{
    QVector<QPair<QString, QString>> captions;
    QStringList messages;
    int lineCount = 0;
};

// Strips spaces only; tabs stay, unlike with QString::trimmed.
QString trimBlanks(const QString& line)
{
    int begin = 0;
    int end = int(line.size());
    while (begin < end && line.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && line.at(end - 1) == QLatin1Char(' '))
        --end;
    return line.mid(begin, end - begin);
}

QString readLine(const QString& line, bool keepLineBlanks)
{
    QString result = keepLineBlanks ? line : trimBlanks(line);
    result.replace(QLatin1Char('|'), QLatin1Char('\t'));
    return result;
}

ParsedLanguage parseLanguageText(QString text, bool keepLineBlanks)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // All line ends become a single CR. The pairs go first: replacing the lone LF earlier would
    // turn CR LF into two CRs and add an empty line, shifting keys against captions.
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1String("\n\r"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    // Trailing empty lines are dropped so that they do not count in lineCount, which decides
    // whether the text is complete.
    while (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\r'));

    ParsedLanguage parsed;
    parsed.lineCount = int(lines.size());
    bool afterEnd = false;
    // The lines A, x, _END_, m0, m1 give the caption x for A and the messages m0 and m1, with
    // lineCount 5.
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = readLine(lines.at(i), keepLineBlanks);
        if (line == kEndOfKeys) {
            afterEnd = true;
        } else if (afterEnd) {
            if (parsed.messages.size() < LanguageTable::MessageCount)
                parsed.messages.append(line);
        } else {
            // The caption is taken together with its key, so a caption reading _END_ does not end
            // the keys. A key on the last line gets an empty caption.
            ++i;
            const QString caption = i < lines.size() ? readLine(lines.at(i), keepLineBlanks) : QString();
            parsed.captions.append({line, caption});
        }
    }
    return parsed;
}

// The content of "<name>.lang" in the program folder, or an empty text when the name is not a
// plain file name or the file is missing, empty or unreadable.
QString readLanguageFile(const QString& lowerName, const QString& programFolder)
{
    // The name must stay a file directly in the program folder, so separators and a leading dot
    // are refused; load then falls back to English.
    if (lowerName.contains(QLatin1Char('/')) || lowerName.contains(QLatin1Char('\\')) ||
        lowerName.startsWith(QLatin1Char('.')))
        return QString();
    const QString path = QDir(programFolder).filePath(lowerName + QStringLiteral(".lang"));
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0)
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

// The id of the own text a language file gives under `key`, or -1.
int ownTextId(const QString& key)
{
    if (!key.startsWith(QLatin1String("Message_")))
        return -1;
    for (int id = phv::msg::OwnTextFirst; id < phv::msg::OwnTextEnd; ++id) {
        if (key == QLatin1String(phv::language::ownText(id)->key))
            return id;
    }
    return -1;
}

} // namespace

LanguageTable::LanguageTable() : m_messages(MessageCount), m_ownTexts(phv::msg::OwnTextEnd - phv::msg::OwnTextFirst)
{
    takeBuiltInOwnTexts(false);
}

void LanguageTable::takeBuiltInOwnTexts(bool spanish)
{
    for (int id = phv::msg::OwnTextFirst; id < phv::msg::OwnTextEnd; ++id) {
        const phv::language::OwnText* text = phv::language::ownText(id);
        m_ownTexts[id - phv::msg::OwnTextFirst] = QString::fromUtf8(spanish ? text->spanish : text->english);
    }
}

void LanguageTable::seedControlTexts()
{
    m_captions.clear();
    for (const auto& [key, caption] : parseLanguageText(builtInSpanish(), true).captions)
        m_captions.insert(key, caption);
}

void LanguageTable::load(const QString& name, const QString& programFolder)
{
    const QString lowerName = name.toLower();
    takeBuiltInOwnTexts(lowerName == QLatin1String("spanish"));
    if (lowerName == QLatin1String("spanish")) {
        loadLanguageText(builtInSpanish(), true);
        return;
    }
    if (lowerName != QLatin1String("english") && !lowerName.isEmpty()) {
        const QString fileText = readLanguageFile(lowerName, programFolder);
        if (!fileText.isEmpty()) {
            loadLanguageText(fileText, false);
            return;
        }
    }
    loadLanguageText(builtInEnglish(), true);
}

void LanguageTable::loadText(const QString& languageText)
{
    loadLanguageText(languageText, false);
}

void LanguageTable::loadLanguageText(const QString& languageText, bool keepLineBlanks)
{
    const ParsedLanguage parsed = parseLanguageText(languageText, keepLineBlanks);
    apply(parsed.captions, parsed.messages);
    if (parsed.lineCount < kCompleteLanguageLines) {
        const ParsedLanguage spanish = parseLanguageText(builtInSpanish(), true);
        apply(spanish.captions, spanish.messages);
    } else if (parsed.messages.size() < MessageCount) {
        // Messages the file leaves out come from Spanish, as in the export tool: otherwise
        // they would be empty dialog titles and result lines.
        const QStringList spanish = parseLanguageText(builtInSpanish(), true).messages;
        // With 100 messages in the text, numbers 100 to 112 are taken from Spanish. value gives an
        // empty string should that list be shorter.
        for (int i = int(parsed.messages.size()); i < m_messages.size(); ++i)
            m_messages[i] = spanish.value(i);
    }
}

void LanguageTable::apply(const QVector<QPair<QString, QString>>& captions, const QStringList& messages)
{
    for (const auto& [key, caption] : captions) {
        m_captions.insert(key, caption);
        const int ownId = ownTextId(key);
        if (ownId >= 0)
            m_ownTexts[ownId - phv::msg::OwnTextFirst] = caption;
    }
    for (int i = 0; i < messages.size() && i < m_messages.size(); ++i)
        m_messages[i] = messages.at(i);
}

QString LanguageTable::caption(const QString& key) const
{
    return m_captions.value(key);
}

QString LanguageTable::message(int number) const
{
    if (number >= phv::msg::OwnTextFirst && number < phv::msg::OwnTextEnd)
        return m_ownTexts.at(number - phv::msg::OwnTextFirst);
    return number >= 0 && number < m_messages.size() ? m_messages.at(number) : QString();
}

QStringList LanguageTable::keys() const
{
    return m_captions.keys();
}

QString LanguageTable::builtInEnglish()
{
    return phv::language::builtInEnglishText();
}

QString LanguageTable::builtInSpanish()
{
    return phv::language::builtInSpanishText();
}
