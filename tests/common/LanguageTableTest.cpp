/*
 * Exercises LanguageTable as the source of captions, looked up by key, and of messages, looked up
 * by number. Built-in languages are loaded by name; language files are built as lists of lines,
 * written to a temporary folder and loaded from there. Such a file holds key and caption lines in
 * pairs, then _END_, then one message a line. Two fallbacks run through the tests: a name that
 * yields no texts gives English, while a file that lacks numbered messages, or has fewer than 111
 * lines, is completed from Spanish.
 */
#include "common/LanguageTable.h"
#include "common/MessageIds.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Takes the keys from a table that was seeded but not loaded, so the files built from them follow
// the seeded set when a key is added.
QStringList builtInKeys()
{
    LanguageTable table;
    table.seedControlTexts();
    return table.keys();
}

// A complete language: every built-in key captioned "<tag> <key>", then 113 messages "<tag> <n>".
QStringList completeLanguageLines(const QString& tag)
{
    // With 129 keys this gives 258 key and caption lines, _END_ at index 258 and the messages from
    // index 259, 372 lines in all. Tests rely on the first line being a key and the last one being
    // message 112.
    QStringList lines;
    for (const QString& key : builtInKeys())
        lines << key << tag + QLatin1Char(' ') + key;
    lines << QStringLiteral("_END_");
    for (int n = 0; n < LanguageTable::MessageCount; ++n)
        lines << tag + QLatin1Char(' ') + QString::number(n);
    return lines;
}

// GoogleTest builds a new fixture object for each test, so m_home is new as well and tests can
// reuse names such as french.lang.
class LanguageFiles : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to write files
    // without a valid folder.
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    // The ASSERT_ macros return from the function they stand in and so need it to be void. A
    // failed write is recorded, but the calling test carries on.
    void writeFile(const QString& fileName, const QByteArray& bytes)
    {
        QFile file(m_home.path(fileName));
        // Opened without QIODevice::Text, so the line ends under test reach the disk byte for
        // byte.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // lineEnd goes between the lines and not after the last one, so the number of lines in the
    // file is lines.size(), which the tests of the 111-line limit depend on.
    void writeLines(const QString& fileName, const QStringList& lines, const char* lineEnd = "\r\n")
    {
        writeFile(fileName, lines.join(QString::fromLatin1(lineEnd)).toUtf8());
    }

    // Seeds before loading, so a key the file leaves out still has a caption. The name is given
    // without .lang. Tests of what load() supplies without seeding use a LanguageTable of their
    // own.
    LanguageTable loaded(const QString& name)
    {
        LanguageTable table;
        table.seedControlTexts();
        table.load(name, m_home.path());
        return table;
    }

    phv_test::TemporaryProgramHome m_home;
};

TEST(BuiltInLanguages, SpanishCaptionsAndMessagesMatchTheTables)
{
    LanguageTable table;
    table.seedControlTexts();
    // No folder is given, so the built-in texts are expected. The capital S here, and SPANISH
    // further down, must find the same language as the lower-case name.
    table.load(QStringLiteral("Spanish"), QString());
    EXPECT_EQ(table.caption("Window_Principal"), "Placeharvest");
    EXPECT_EQ(table.caption("Gadget_Principal_CheckBoxOpiniones"), "Opiniones");
    EXPECT_EQ(table.caption("Gadget_Principal_StringStatusThreads_ToolTip"), u("Nº de búsquedas activas de emails"));
    EXPECT_EQ(table.caption("Gadget_Principal_StringStatusHora"), "StringStatusHora");
    // The double blank is part of the text. Captions are compared exactly, so tidying the table
    // would break this check.
    EXPECT_EQ(table.caption("Gadget_Update_Button_Descargar"), u("Descargar  Nueva Versión"));
    EXPECT_EQ(table.caption("Gadget_About_TextVersion"), "v1,0");
    EXPECT_EQ(table.caption("Gadget_Principal_FrameTotalFichasExtraidas"), "");
    EXPECT_EQ(table.caption("Gadget_Proyectos_OptionProyectosTemporales_ToolTip"),
              "Cambiar a carpeta de proyectos temporales (sin grabar)");
    EXPECT_EQ(table.caption("Gadget_Configuracion_OptionHorarioPorColumnas_ToolTip"),
              u("Una columna por cada día: 'Sunday \t Monday \t ... \t Friday \t Saturday'"));
    EXPECT_EQ(table.caption("Gadget_Configuracion_CheckBoxPaisesForzarEnKeyword_ToolTip"),
              u("Marcado -> Se fuerza añadir el país al final de las keywords a buscar. Por ejemplo "
                "\"PALABRA CLAVE, <Pais>\""));
    // The built-in texts keep their trailing blanks (files are trimmed, see CompleteFileIsUsedUnchanged).
    EXPECT_EQ(table.caption("Gadget_Principal_TextInicializar"), "Inicializando Entorno... ");
    EXPECT_EQ(table.caption("Gadget_Principal_CheckBoxUrlFicha"), "URL de la ficha ");
    EXPECT_EQ(table.message(10), "email  ");

    EXPECT_EQ(table.message(0), "Nombre");
    EXPECT_EQ(table.message(15), "FECHA DE CREACION:");
    EXPECT_EQ(table.message(16), u("Error de grabación"));
    EXPECT_EQ(table.message(17), u("No se ha podido grabar el archivo de configuración"));
    EXPECT_EQ(table.message(34), "Nombre");
    EXPECT_EQ(table.message(54), u("¿Reintentar?"));
    EXPECT_EQ(table.message(79), "pendiente");
    EXPECT_EQ(table.message(80), "buscando");
    EXPECT_EQ(table.message(99), u("Sí"));
    EXPECT_EQ(table.message(100), "No");
    EXPECT_EQ(table.message(111), u("Límite de Fichas por Localidad"));
    EXPECT_EQ(table.message(112), "");
}

TEST(BuiltInLanguages, EnglishCaptionsAndMessagesMatchTheTables)
{
    LanguageTable table;
    table.seedControlTexts();
    table.load(QStringLiteral("english"), QString());
    EXPECT_EQ(table.caption("Window_Principal"), "Placeharvest");
    // Seeding had set this caption to the Spanish "Opiniones", so the English text shows that
    // load() writes over seeded captions.
    EXPECT_EQ(table.caption("Gadget_Principal_CheckBoxOpiniones"), "Get Reviews");
    EXPECT_EQ(table.caption("Gadget_Principal_StringStatusHora"), "StringStatusHour");
    EXPECT_EQ(table.caption("Gadget_Principal_ButtonImageExportarXLS_ToolTip"), "Export extracted data to XLS");
    EXPECT_EQ(table.caption("Gadget_Update_Button_Descargar"), "Download New Version");
    EXPECT_EQ(table.caption("Gadget_About_TextVersion"), "v1.0");
    EXPECT_EQ(table.caption("Gadget_Configuracion_OptionHorarioPorColumnas_ToolTip"),
              "One column for each day: 'Sunday \t Monday \t ... \t Friday \t Saturday'.");
    EXPECT_EQ(table.caption("Gadget_Configuracion_CheckBoxPaisesForzarEnKeyword_ToolTip"),
              "Checked -> The country is forced to be added at the end of the keywords to be searched. For example "
              "\"KEYWORD, <Country>\"");

    EXPECT_EQ(table.message(0), "Name");
    EXPECT_EQ(table.message(10), "email  ");
    EXPECT_EQ(table.message(15), "DATE OF CREATION:");
    EXPECT_EQ(table.message(16), "Writing error");
    EXPECT_EQ(table.message(17), "The settings file failed to be saved");
    EXPECT_EQ(table.message(34), "Name");
    EXPECT_EQ(table.message(79), "pending");
    EXPECT_EQ(table.message(80), "searching");
    EXPECT_EQ(table.message(96), "Excel file could not be created");
    EXPECT_EQ(table.message(99), "Yes");
    EXPECT_EQ(table.message(100), "No");
    EXPECT_EQ(table.message(111), "Limit of records per location");
    EXPECT_EQ(table.message(112), "");
}

TEST(BuiltInLanguages, BothLanguagesAreComplete)
{
    const QStringList seededKeys = builtInKeys();
    EXPECT_EQ(seededKeys.size(), 129);
    for (const QString& name : {QStringLiteral("english"), QStringLiteral("spanish")}) {
        LanguageTable table;
        // Not seeded, so the keys have to come from load(). A key missing from one language then
        // shows up as a difference from the seeded set.
        table.load(name, QString());
        const QStringList keys = table.keys();
        // Compared as sets, because the order of the keys does not matter here.
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), QSet<QString>(seededKeys.begin(), seededKeys.end()))
            << name.toStdString();
        for (const QString& key : keys) {
            EXPECT_FALSE(key.trimmed().isEmpty()) << name.toStdString();
            EXPECT_TRUE(key.startsWith("Window_") || key.startsWith("Gadget_") || key.startsWith("Panel_"))
                << key.toStdString();
        }
        for (int n = 0; n < LanguageTable::MessageCount - 1; ++n)
            EXPECT_FALSE(table.message(n).isEmpty()) << name.toStdString() << " message " << n;
        // Message 112, the last one, is empty in both built-in languages, which is why the loop
        // above stops at 111. Numbers outside 0 to 112, here 113 and -1, give an empty string, as
        // an unknown key does.
        EXPECT_TRUE(table.message(LanguageTable::MessageCount - 1).isEmpty());
        EXPECT_TRUE(table.message(LanguageTable::MessageCount).isEmpty());
        EXPECT_TRUE(table.message(-1).isEmpty());
        EXPECT_TRUE(table.caption("No_Such_Key").isEmpty());
    }
}

// Our own texts: the built-in one of the language loaded, English for any language but Spanish.
TEST(BuiltInLanguages, OwnTextsFollowTheLanguageLoaded)
{
    const struct
    {
        int id;
        const char* english;
        const char* spanish;
    } cases[] = {
        {phv::msg::JsonLinesCreated, "JSON Lines file created successfully", "Archivo JSON Lines creado correctamente"},
        {phv::msg::SaveGeoJsonTitle, "Save content to GeoJSON file", "Grabar contenido a archivo GeoJSON"},
        {phv::msg::PartsSkipped,
         "Parts skipped because they could not be read:", "Partes omitidas porque no se pudieron leer:"},
        {phv::msg::KeepProjectTitle, "WARNING", "ATENCIÓN"},
        {phv::msg::KeepProjectChoices,
         "(Press YES to keep the data, NO to delete the previous data, CANCEL to cancel the operation)",
         "(Pulsa SI para conservar datos, NO para eliminar datos anteriores, CANCEL para cancelar operación)"},
        {phv::msg::ProjectNameLabel, "PROJECT NAME", "NOMBRE DEL PROYECTO"},
        {phv::msg::BrowserCentred, "CEF centred...", "CEF centrado..."},
        // These have always been the same in both languages.
        {phv::msg::RunEndTitle, "Info", "Info"},
        {phv::msg::SetAsideHeading,
         "Searches set aside, their result page was not recognised (Continue makes them again):",
         "Searches set aside, their result page was not recognised (Continue makes them again):"},
    };
    // A table on which load() was not called has to answer with the English own texts too.
    const LanguageTable unloaded;
    LanguageTable english;
    english.load("english", QString());
    LanguageTable klingon; // no such file: English
    klingon.load("klingon", QString());
    LanguageTable spanish;
    spanish.load("SPANISH", QString());
    for (const auto& item : cases) {
        EXPECT_EQ(unloaded.message(item.id), u(item.english)) << item.id;
        EXPECT_EQ(english.message(item.id), u(item.english)) << item.id;
        EXPECT_EQ(klingon.message(item.id), u(item.english)) << item.id;
        EXPECT_EQ(spanish.message(item.id), u(item.spanish)) << item.id;
    }
    // OwnTextEnd is one past the last id. The loop also covers own texts that have no row in
    // cases, so one added without wording in either language fails here.
    for (int id = phv::msg::OwnTextFirst; id < phv::msg::OwnTextEnd; ++id) {
        EXPECT_FALSE(english.message(id).isEmpty()) << id;
        EXPECT_FALSE(spanish.message(id).isEmpty()) << id;
    }
    EXPECT_TRUE(english.message(phv::msg::OwnTextFirst - 1).isEmpty());
    EXPECT_TRUE(english.message(phv::msg::OwnTextEnd).isEmpty());
}

TEST_F(LanguageFiles, FileTranslatesOwnTextsAndLeavesTheRestBuiltIn)
{
    // A complete file that translates two own texts, and a short one (completed from Spanish)
    // that translates one.
    const QStringList complete = completeLanguageLines("fr");
    // The marker sits at index 258. The own texts go in ahead of it as key and caption pairs, so
    // the pairing before it and the message numbers after it stay as they were. "  Fin  " has to
    // come back without its outer blanks.
    const qsizetype end = complete.indexOf("_END_");
    writeLines("french.lang", complete.mid(0, end) +
                                  QStringList{"Message_RunEndTitle", "  Fin  ", "Message_PartsSkipped", "Omises:"} +
                                  complete.mid(end));
    writeLines("short.lang", {"Message_JsonLinesCreated", "Fait", "_END_", "m0"});

    const LanguageTable french = loaded("french");
    EXPECT_EQ(french.message(phv::msg::RunEndTitle), "Fin");
    EXPECT_EQ(french.message(phv::msg::PartsSkipped), "Omises:");
    EXPECT_EQ(french.message(phv::msg::SaveJsonLinesTitle), "Save content to JSON Lines file");
    // The numbered messages are the file's, and nothing lands past them.
    EXPECT_EQ(french.message(0), "fr 0");
    EXPECT_EQ(french.message(112), "fr 112");
    EXPECT_TRUE(french.message(113).isEmpty());

    // Four lines are far below the limit of 111, so m0 is dropped and message 0 is the Spanish
    // "Nombre". The translated own text still counts, and the own texts left out are English, not
    // Spanish.
    const LanguageTable shortFile = loaded("short");
    EXPECT_EQ(shortFile.message(phv::msg::JsonLinesCreated), "Fait");
    EXPECT_EQ(shortFile.message(phv::msg::RunEndTitle), "Info");
    EXPECT_EQ(shortFile.message(phv::msg::GeoJsonCreated), "GeoJSON file created successfully");
    EXPECT_EQ(shortFile.message(0), "Nombre");

    // A later language starts again from its own built-in texts.
    LanguageTable table = loaded("french");
    // The same table is loaded again, so "Omises:" from french.lang must not outlive the change to
    // Spanish, nor "Fin" the later change to English.
    table.load("spanish", QString());
    EXPECT_EQ(table.message(phv::msg::PartsSkipped), u("Partes omitidas porque no se pudieron leer:"));
    table.load("french", m_home.path());
    table.load("english", QString());
    EXPECT_EQ(table.message(phv::msg::RunEndTitle), "Info");
}

TEST_F(LanguageFiles, CompleteFileIsUsedUnchanged)
{
    QStringList lines = completeLanguageLines("fr");
    // Outer blanks are removed and | becomes a tab, which gives "Total:\t5". As 112 is empty in
    // the built-in languages, this also shows that a file can fill it.
    lines[lines.size() - 1] = QStringLiteral("  Total:|5  "); // message 112
    writeLines("french.lang", lines);
    // The capital F must still find french.lang, even on a file system that tells upper and lower
    // case apart.
    const LanguageTable table = loaded("French");
    EXPECT_EQ(table.caption("Window_Principal"), "fr Window_Principal");
    EXPECT_EQ(table.message(0), "fr 0");
    EXPECT_EQ(table.message(111), "fr 111");
    EXPECT_EQ(table.message(112), "Total:\t5");
}

TEST_F(LanguageFiles, AnyLineEndsReadTheSame)
{
    const QStringList lines = completeLanguageLines(u("ç"));
    // A two-character line end has to count as one break. Taken as two, it would put an empty line
    // after each key, and that line would be read as the caption.
    const char* lineEnds[] = {"\r\n", "\n", "\r", "\n\r"};
    for (const char* lineEnd : lineEnds) {
        writeLines("mixed.lang", lines, lineEnd);
        const LanguageTable table = loaded("mixed");
        EXPECT_EQ(table.caption("Gadget_Proyectos_ButtonAbrir"), u("ç Gadget_Proyectos_ButtonAbrir"))
            << QByteArray(lineEnd).toHex().constData();
        EXPECT_EQ(table.message(0), u("ç 0"));
        EXPECT_EQ(table.message(112), u("ç 112"));
    }
    // Trailing empty lines are ignored and do not count as messages.
    writeLines("mixed.lang", lines.mid(0, lines.size() - 1) << ""
                                                            << ""
                                                            << "");
    EXPECT_EQ(loaded("mixed").message(112), "");
}

TEST_F(LanguageFiles, ByteOrderMarkIsNotPartOfTheFirstKey)
{
    QStringList lines = completeLanguageLines("de");
    // The mark is written in front of the first line, so the test proves something only if that
    // line is a key.
    ASSERT_EQ(lines.first(), builtInKeys().first());
    writeFile("german.lang", "\xEF\xBB\xBF" + lines.join("\n").toUtf8());
    const LanguageTable table = loaded("german");
    EXPECT_EQ(table.caption(lines.at(0)), "de " + lines.at(0));
    // Had the mark been kept, the key would start with U+FEFF and a lookup by the plain key would
    // miss the file's caption.
    EXPECT_FALSE(table.keys().contains(QChar(0xFEFF) + lines.at(0)));
}

TEST_F(LanguageFiles, InvalidUtf8OnlySpoilsItsOwnLine)
{
    const QStringList lines = completeLanguageLines("it");
    QByteArray bytes;
    for (int i = 0; i < lines.size(); ++i) {
        bytes += lines.at(i).toUtf8();
        // 0xFF is not valid anywhere in UTF-8, and 0xC3 opens a two-byte sequence that the line
        // feed after it cannot complete. A decoder that swallowed the line feed would join "it 6"
        // to this line and shift the later messages down by one.
        if (lines.at(i) == "it 5")
            bytes += "\xFF\xC3";
        bytes += "\n";
    }
    writeFile("italian.lang", bytes);
    const LanguageTable table = loaded("italian");
    // How the bad bytes are shown is left open; the line must keep its readable start and differ
    // from a plain "it 5".
    EXPECT_TRUE(table.message(5).startsWith("it 5"));
    EXPECT_NE(table.message(5), "it 5");
    EXPECT_EQ(table.message(4), "it 4");
    EXPECT_EQ(table.message(6), "it 6");
    EXPECT_EQ(table.caption("Window_About"), "it Window_About");
}

TEST_F(LanguageFiles, ThousandsOfLinesKeepOnlyTheFirst113Messages)
{
    // 5000 pairs, _END_ and 4000 messages make 14001 lines. The extra pairs are kept as captions,
    // while the messages after number 112 are dropped.
    QStringList lines;
    for (int i = 0; i < 5000; ++i)
        lines << QStringLiteral("Extra_Key_%1").arg(i) << QStringLiteral("caption %1").arg(i);
    lines << "_END_";
    for (int n = 0; n < 4000; ++n)
        lines << QStringLiteral("message %1").arg(n);
    writeLines("big.lang", lines, "\n");
    const LanguageTable table = loaded("big");
    EXPECT_EQ(table.caption("Extra_Key_4999"), "caption 4999");
    EXPECT_EQ(table.message(112), "message 112");
    EXPECT_TRUE(table.message(113).isEmpty());
    // Keys the file leaves out keep their seeded Spanish captions.
    EXPECT_EQ(table.caption("Gadget_Principal_CheckBoxOpiniones"), "Opiniones");
    // Loading adds the file's keys to the 129 seeded ones and does not replace them.
    EXPECT_EQ(table.keys().size(), 129 + 5000);
}

TEST_F(LanguageFiles, ShortFileLeavesSpanishInForce)
{
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("Test_Key_%1").arg(i) << QStringLiteral("test caption %1").arg(i);
    lines << "Gadget_Principal_CheckBoxOpiniones"
          << "Reviews (test)";
    lines << "_END_";
    // The 20 test pairs, the pair for the known key and _END_ make 43 lines, so seven messages
    // bring the file to 50, well under 111.
    while (lines.size() < 50)
        lines << QStringLiteral("test message");
    ASSERT_EQ(lines.size(), 50);
    writeLines("test.lang", lines);

    // Not seeded, so the Spanish captions expected below are put there by load() itself.
    LanguageTable table;
    table.load("test", m_home.path());
    EXPECT_EQ(table.message(0), "Nombre");
    EXPECT_EQ(table.message(99), u("Sí"));
    // In a file this short, Spanish wins even over a caption the file does give, here "Reviews
    // (test)".
    EXPECT_EQ(table.caption("Gadget_Principal_CheckBoxOpiniones"), "Opiniones");
    EXPECT_EQ(table.caption("Window_Configuracion"), u("Configuración"));
    EXPECT_EQ(table.caption("Test_Key_3"), "test caption 3"); // keys Spanish lacks stay
}

TEST_F(LanguageFiles, FileOfExactly111LinesKeepsItsTextsAndTakesTheRestFromSpanish)
{
    QStringList lines;
    lines << "Window_Principal"
          << "Mine"
          << "_END_";
    // Three lines stand before the messages, so index 3 holds m0 and the last line, index 110,
    // holds m107.
    while (lines.size() < 111)
        lines << QStringLiteral("m%1").arg(lines.size() - 3);
    writeLines("edge.lang", lines);
    const LanguageTable table = loaded("edge");
    EXPECT_EQ(table.caption("Window_Principal"), "Mine");
    EXPECT_EQ(table.message(0), "m0");
    EXPECT_EQ(table.message(107), "m107");
    LanguageTable spanish;
    spanish.load("spanish", QString());
    EXPECT_EQ(table.message(108), spanish.message(108)); // beyond the file
    EXPECT_EQ(table.message(111), spanish.message(111));

    // With 110 lines the file falls under the limit, and message 0 changes from m0 to the Spanish
    // text. Lines are what counts, not messages: portuguese.lang in the next test has two messages
    // and keeps them.
    lines.removeLast();
    writeLines("edge.lang", lines);
    EXPECT_EQ(loaded("edge").message(0), "Nombre");
}

TEST_F(LanguageFiles, MessagesAFileOmitsComeFromSpanish)
{
    writeLines("french.lang", completeLanguageLines("fr"));
    QStringList partial;
    for (const QString& key : builtInKeys())
        partial << key << "pt";
    // 258 key and caption lines, _END_ and two messages make 261 lines, long enough for the file
    // to keep its own texts.
    partial << "_END_"
            << "pt 0"
            << "pt 1";
    writeLines("portuguese.lang", partial);

    LanguageTable table;
    table.seedControlTexts();
    // French goes in first so that the table holds "fr 2" to "fr 112" when the Portuguese file is
    // read. Those must give way to Spanish and not show through.
    table.load("french", m_home.path());
    table.load("portuguese", m_home.path());
    LanguageTable spanish;
    spanish.load("spanish", QString());
    EXPECT_EQ(table.message(0), "pt 0");
    EXPECT_EQ(table.message(1), "pt 1");
    for (int n = 2; n < LanguageTable::MessageCount; ++n)
        EXPECT_EQ(table.message(n), spanish.message(n)) << n;
    EXPECT_FALSE(table.message(58).isEmpty()); // a dialog title, never left empty
    EXPECT_EQ(table.caption("Window_About"), "pt");
}

TEST_F(LanguageFiles, KeyAtTheEndWithoutCaptionGetsAnEmptyCaption)
{
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("Key_%1").arg(i) << QStringLiteral("value %1").arg(i);
    // This makes 121 lines, an odd number without _END_, so the last key has no line after it.
    // Being over the limit, the file is not overruled by Spanish captions.
    lines << "Window_Principal";
    writeLines("dangling.lang", lines);
    const LanguageTable table = loaded("dangling");
    EXPECT_EQ(table.caption("Key_59"), "value 59");
    EXPECT_TRUE(table.keys().contains("Window_Principal"));
    EXPECT_EQ(table.caption("Window_Principal"), "");
}

TEST_F(LanguageFiles, MissingEmptyOrUnsafeNamesFallBackToEnglish)
{
    // Neither file has any text to read, and both count as missing. That gives English, whereas a
    // short file with some lines is completed from Spanish.
    writeFile("empty.lang", QByteArray());
    writeFile("bomonly.lang", "\xEF\xBB\xBF");
    writeLines("secret.lang", completeLanguageLines("secret"));
    // The last two names spell out a path to secret.lang, which exists and is complete. Getting
    // "Name" and not "secret 0" shows that a name containing a path is not followed.
    const QString names[] = {
        "", "klingon", "empty", "bomonly", "../" + QDir(m_home.path()).dirName() + "/secret", m_home.path("secret")};
    for (const QString& name : names) {
        const LanguageTable table = loaded(name);
        EXPECT_EQ(table.message(0), "Name") << name.toStdString();
        // loaded() had seeded the Spanish caption, so the fallback has to replace captions as well
        // as messages.
        EXPECT_EQ(table.caption("Gadget_Principal_CheckBoxOpiniones"), "Get Reviews") << name.toStdString();
    }
    // An unreadable file is treated like a missing one.
    writeLines("locked.lang", completeLanguageLines("locked"));
    // Removes all permissions. Some accounts, such as root, can read the file even so; the probe
    // finds that out, and the check is left out where the file still opens.
    QFile::setPermissions(m_home.path("locked.lang"), QFileDevice::Permissions());
    QFile probe(m_home.path("locked.lang"));
    if (!probe.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(loaded("locked").message(0), "Name");
    }
}

TEST(LanguageText, LoadTextReadsTheSameFormat)
{
    LanguageTable table;
    QStringList lines = completeLanguageLines("x");
    // loadText() takes the text from memory, so no folder or file is needed. Joining with a bare
    // \r shows that line ends are sorted out here too, and not just when a file is read.
    table.loadText(lines.join('\r'));
    EXPECT_EQ(table.message(3), "x 3");
    EXPECT_EQ(table.caption("Window_Update"), "x Window_Update");
}

} // namespace
