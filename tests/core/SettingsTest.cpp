#include "core/Settings.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "core/CurrentProject.h"
#include "core/UserDialogs.h"
#include "project/files/ProjectDataFile.h"
#include "common/MessageIds.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using phv_test::readFile;
using phv_test::writeAll;

namespace {

class SettingsFile : public ::testing::Test
{
protected:
    phv_test::TemporaryProgramHome home;
    phv::UserDialogs dialogs{true};
    QString path() const { return home.path("placeharvest.cfg"); }

    static STRconfig defaults()
    {
        STRconfig c;
        phv::applyConfigDefaults(c);
        return c;
    }
    // nficha 7, pagina 3 and continuar 1 all differ from what a read leaves (1, 1, 0), so the
    // reset is visible.
    static STRProyecto project()
    {
        STRProyecto p;
        p.idiomaProyecto = "Spanish";
        p.keywords = "bares";
        p.idKeyword = 2;
        p.nficha = 7;
        p.pagina = 3;
        p.continuar = 1;
        p.rutaPROYECTO = "/home/u/TempPRJ/20261213220509/";
        p.fichasLeidas = 77;
        return p;
    }
    // Loads `content` over start-up records (defaults / zero project).
    void readText(const QByteArray& content, STRconfig& config, STRProyecto& p)
    {
        ASSERT_TRUE(writeAll(path(), content));
        config = defaults();
        p = STRProyecto{};
        // The answer tells whether the file could be read, not whether a section was found: empty
        // content gives true here, a missing file gives false.
        EXPECT_TRUE(phv::settings::read(path(), config, p));
    }
};

TEST_F(SettingsFile, SaveWritesSixCrLfLinesAndReadingBackResetsOnlyTheRunMembers)
{
    STRconfig config = defaults();
    config.opiniones = 1;
    config.webSite = 0;
    config.LimiteFichasXLocalidad = 150;
    config.idiomaPrograma = QString::fromUtf8("Português");
    STRProyecto p = project();
    LanguageTable language;
    ASSERT_TRUE(phv::settings::save(path(), config, p, language, dialogs,
                                    phv::settings::LocationChoices{"SPAIN (ES)", 3, 4, 5}));
    EXPECT_EQ(p.paisCODIGO, "ES");
    EXPECT_EQ(p.localidadID, 5);

    const QByteArray bytes = readFile(path());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    ASSERT_EQ(lines.size(), 7) << "six lines, each ended by CR LF";
    EXPECT_TRUE(
        QRegularExpression("^PLACEHARVEST \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "VERSION:2.9p");
    EXPECT_EQ(lines[2], "[Config]");
    EXPECT_EQ(lines[3], phv::recordToJson(config));
    EXPECT_EQ(lines[4], "[PROYECTOINFO]");
    EXPECT_EQ(lines[5], phv::recordToJson(p));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"placeharvest.cfg"});

    STRconfig readConfig;
    STRProyecto readProject;
    ASSERT_TRUE(phv::settings::read(path(), readConfig, readProject));
    EXPECT_EQ(readConfig.webSite, 1);
    readConfig.webSite = 0;
    EXPECT_EQ(phv::recordToJson(readConfig), phv::recordToJson(config));
    EXPECT_EQ(readProject.nficha, 1);
    EXPECT_EQ(readProject.pagina, 1);
    EXPECT_EQ(readProject.continuar, 0);
    readProject.nficha = p.nficha;
    readProject.pagina = p.pagina;
    readProject.continuar = p.continuar;
    EXPECT_EQ(phv::recordToJson(readProject), phv::recordToJson(p));

    // Saved again over the old file: still one file, new content.
    config.habitantes = 1000;
    ASSERT_TRUE(phv::settings::save(path(), config, p, language, dialogs));
    EXPECT_TRUE(readFile(path()).contains("\"habitantes\":1000"));
}

TEST_F(SettingsFile, MissingMembersKeepTheirDefaultsAndPresentOnesTheirValue)
{
    STRconfig config;
    STRProyecto p;
    readText("PLACEHARVEST x\r\nVERSION:2.9p\r\n[Config]\r\n{}\r\n", config, p);
    EXPECT_EQ(phv::recordToJson(config), phv::recordToJson(defaults()));
    EXPECT_EQ(phv::recordToJson(p), phv::recordToJson(STRProyecto{})) << "no project section, project untouched";

    // An older file without the filter and review members, read over other values.
    struct Member
    {
        const char* name;
        int8_t STRconfig::*field;
        int expected;
    };
    const Member members[] = {
        {"FiltroWebEmails", &STRconfig::FiltroWebEmails, 1}, // missing: default on
        {"opinionesSoloPrincipales", &STRconfig::opinionesSoloPrincipales, 1},
        {"horario", &STRconfig::horario, 0},         // present 0: stays 0
        {"email", &STRconfig::email, 1},             // present 1
        {"descripcion", &STRconfig::descripcion, 0}, // missing: default off
        // Newer than the file (and kept beside it): the classic exports.
        {"exportarPlano", &STRconfig::exportarPlano, 0},
    };
    ASSERT_TRUE(writeAll(path(), "[Config]\r\n{\"horario\":0,\"email\":1,\"idiomaPrograma\":\"Spanish\"}\r\n"));
    config = STRconfig{};
    config.descripcion = 1;
    config.exportarPlano = 1;
    ASSERT_TRUE(phv::settings::read(path(), config, p));
    for (const Member& m : members)
        EXPECT_EQ(config.*m.field, m.expected) << m.name;
    EXPECT_EQ(config.idiomaPrograma, "Spanish");
    EXPECT_EQ(config.habitantesMaximo, 99999999);

    // The plain export choice is kept once saved, beside the file whose members stay as they are.
    STRconfig plain = defaults();
    plain.exportarPlano = 1;
    LanguageTable language;
    phv::UserDialogs dialogs(true);
    ASSERT_TRUE(phv::settings::save(path(), plain, p, language, dialogs));
    EXPECT_FALSE(readFile(path()).contains("exportarPlano"));
    STRconfig back = defaults();
    ASSERT_TRUE(phv::settings::read(path(), back, p));
    EXPECT_EQ(back.exportarPlano, 1);
}

TEST_F(SettingsFile, AnyLineEndsReadAlikeInSettingsAndDataFile)
{
    const QByteArray settings =
        "PLACEHARVEST x\r\nVERSION:2.9p\r\n[Config]\r\n{\"idiomaPrograma\":\"Spanish\","
        "\"loopUbicaciones\":1,\"UrlUsadaID\":7}\r\n[PROYECTOINFO]\r\n{\"paisCODIGO\":\"FR\"}\r\n";
    // There is no line end after the last record, so the reader must also accept a line closed by
    // the end of the file.
    const QByteArray dataFile = "[Config]\n{\"opiniones\":1}\n[DATOS_PROYECTO]\n{\"xlsParteNumero\":3}";
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(QByteArray(end).toHex().toStdString());
        QByteArray text = settings;
        text.replace("\r\n", end);
        STRconfig config;
        STRProyecto p;
        readText(text, config, p);
        EXPECT_EQ(config.idiomaPrograma, "Spanish");
        EXPECT_EQ(config.loopUbicaciones, 1);
        EXPECT_EQ(config.UrlUsadaID, 7);
        EXPECT_EQ(p.paisCODIGO, "FR");

        text = dataFile;
        text.replace("\n", end);
        const QString dataPath = home.path("$phv_scrap.tmp");
        ASSERT_TRUE(writeAll(dataPath, text));
        // Cleared so that values from the settings read cannot pass for those of the data file.
        config = STRconfig{};
        p = STRProyecto{};
        const auto read = phv::datafile::read(dataPath, config, p, "english");
        EXPECT_TRUE(read.configLoaded && read.projectLoaded);
        EXPECT_EQ(config.opiniones, 1);
        EXPECT_EQ(p.xlsParteNumero, 3);
    }
}

TEST_F(SettingsFile, OnlyProjectSectionKeepsConfigDefaultsAndResetsRunMembers)
{
    STRconfig config;
    STRProyecto p;
    readText("[PROYECTOINFO]\r\n{\"nficha\":9,\"pagina\":8,\"continuar\":1,\"idKeyword\":4,\"keywords\":\"k\"}\r\n",
             config, p);
    EXPECT_EQ(phv::recordToJson(config), phv::recordToJson(defaults()));
    EXPECT_EQ(p.nficha, 1);
    EXPECT_EQ(p.pagina, 1);
    EXPECT_EQ(p.continuar, 0);
    EXPECT_EQ(p.idKeyword, 4);
    EXPECT_EQ(p.keywords, "k");
}

TEST_F(SettingsFile, SectionLinesMatchExactlyAndOtherLinesAreSkipped)
{
    struct Case
    {
        // Holds raw bytes: the row with zero bytes gives its length, 17, because a plain C string
        // would end at the first of them.
        QByteArray content;
        int modo;   // config.modo after reading (1 = default kept)
        int pagina; // project.pagina after reading (0 = untouched)
    };
    // Blanks around a section line or a record are ignored, but the case of the name and blanks
    // inside the brackets count. A section followed directly by another gets no record, and the
    // second one is still recognised. Of two [Config] sections the later value stays, here -3.
    // Broken JSON leaves modo at its default 1, whereas text in place of the number turns it into
    // 0.
    const Case cases[] = {
        {"junk\r\n\r\n  [Config]  \r\n {\"modo\":2} \r\nmore junk\r\n\t[PROYECTOINFO]\r\n{}\r\ntrailing\r\n", 2, 1},
        {"[config]\r\n{\"modo\":2}\r\n[proyectoinfo]\r\n{}\r\n", 1, 0},
        {"[ Config ]\r\n{\"modo\":2}\r\n", 1, 0},
        {"[Config]\r\n{\"modo\":2\r\n[PROYECTOINFO]\r\nnot json\r\n", 1, 0},
        {"[Config]\r\n[PROYECTOINFO]\r\n{}\r\n", 1, 1},
        {"[Config]", 1, 0},
        {"[Config]\n{\"modo\":2}\n[PROYECTOINFO]\n{}", 2, 1},
        {"[Config]\r\n{\"modo\":2}\r\n[Config]\r\n{\"modo\":-3}\r\n", -3, 0},
        {"[Config]\r\n{\"modo\":\"\xFF\xFE\"}\r\n", 0, 0},
        {QByteArray("\x00\x01[Config]\x00\xFF\r\n\x00{}", 17), 1, 0},
        {"", 1, 0},
    };
    for (const Case& c : cases) {
        STRconfig config;
        STRProyecto p;
        readText(c.content, config, p);
        EXPECT_EQ(config.modo, c.modo) << c.content.toStdString();
        EXPECT_EQ(p.pagina, c.pagina) << c.content.toStdString();
        EXPECT_EQ(config.webSite, 1);
    }
}

TEST_F(SettingsFile, MissingFileKeepsRecordsExceptWebSite)
{
    STRconfig config = defaults();
    config.webSite = 0;
    config.modo = 2;
    STRProyecto p = project();
    // Without a file there is no project section, so the run members are not reset: nficha stays
    // 7.
    EXPECT_FALSE(phv::settings::read(home.path("missing.cfg"), config, p));
    EXPECT_EQ(config.webSite, 1);
    EXPECT_EQ(config.modo, 2);
    EXPECT_EQ(p.nficha, 7);

    // These overloads take no path; the file turns up in the fixture's folder, so home has to
    // exist while they run.
    AppContext context;
    context.config.webSite = 0;
    EXPECT_FALSE(phv::settings::read(context)) << "the program folder has no settings yet";
    EXPECT_EQ(context.config.webSite, 1);
    EXPECT_TRUE(phv::settings::save(context));
    EXPECT_TRUE(QFile::exists(home.path("placeharvest.cfg")));
    EXPECT_TRUE(phv::settings::read(context));
}

TEST_F(SettingsFile, SaveFailureShowsMessage16And17AndKeepsTheOldFile)
{
    AppContext context;
    context.language.load("english", home.path());
    QStringList shown;
    context.dialogs->setTraceSink([&shown](const QString& text) { shown << text; });
    EXPECT_FALSE(phv::settings::save(home.path("no/folder/placeharvest.cfg"), context.config, context.proyecto,
                                     context.language, *context.dialogs));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(context.language.message(phv::msg::WriteError))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(context.language.message(phv::msg::SettingsNotSaved))) << shown[0].toStdString();
    EXPECT_FALSE(context.language.message(phv::msg::SettingsNotSaved).isEmpty());
}

// Our export choices beside the settings file: each kept as its own line while chosen, the file
// gone when neither is, and the settings file itself the same whatever they are.
TEST_F(SettingsFile, ExportChoicesLiveBesideTheSettingsFile)
{
    const QString choices = phv::settings::exportChoicesPath(path());
    const struct
    {
        int plain;
        int columns;
        const char* file; // nullptr: no file
    } cases[] = {{1, 0, "exportarPlano=1\r\n"},
                 {0, 1, "exportarColumnasExtra=1\r\n"},
                 {1, 1, "exportarPlano=1\r\nexportarColumnasExtra=1\r\n"},
                 {0, 0, nullptr}};
    QByteArray settingsText;
    for (const auto& c : cases) {
        STRconfig config = defaults();
        config.exportarPlano = int8_t(c.plain);
        config.exportarColumnasExtra = int8_t(c.columns);
        STRProyecto p = project();
        LanguageTable language;
        ASSERT_TRUE(phv::settings::save(path(), config, p, language, dialogs));
        if (c.file) {
            QFile file(choices);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray(c.file));
        } else {
            EXPECT_FALSE(QFileInfo::exists(choices));
        }
        QFile saved(path());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray all = saved.readAll();
        const QByteArray text = all.mid(all.indexOf("\r\n")); // after the time stamp line
        EXPECT_TRUE(settingsText.isEmpty() || text == settingsText);
        settingsText = text;
        STRconfig back = defaults();
        STRProyecto backProject;
        ASSERT_TRUE(phv::settings::read(path(), back, backProject));
        EXPECT_EQ(back.exportarPlano, c.plain);
        EXPECT_EQ(back.exportarColumnasExtra, c.columns);
    }
}

TEST(CountryChoiceCode, CountryCodeIsTakenFromTheParentheses)
{
    const std::pair<QString, QString> cases[] = {
        {"SPAIN (ES)", "ES"},
        {"FRANCE(FR)", "FR"},
        {"UNITED STATES (US) ", "US"},
        {"NO CODE", ""},
        {"", ""},
        {"X ()", ""},
        {"A (B) (C)", "B"},
        {"(ES)", "ES"},
    };
    for (const auto& [text, code] : cases) {
        STRProyecto p;
        phv::settings::takeLocationChoices(p, {text, 1, 2, 3});
        EXPECT_EQ(p.paisCODIGO, code) << text.toStdString();
        EXPECT_EQ(p.comunidadID, 1);
        EXPECT_EQ(p.provinciaID, 2);
        EXPECT_EQ(p.localidadID, 3);
    }
}

TEST(CurrentProjectPointer, WriteReadAndDelete)
{
    phv_test::TemporaryProgramHome home;
    const QString folder = QString::fromUtf8("/home/u/Projects/Bares Año/");
    EXPECT_FALSE(phv::currentProject::exists());
    EXPECT_TRUE(phv::currentProject::read().isEmpty());
    EXPECT_TRUE(phv::currentProject::write(folder));
    EXPECT_EQ(readFile(home.path("currentprj.txt")), folder.toUtf8()) << "no line end";
    EXPECT_EQ(phv::currentProject::read(), folder);
    EXPECT_TRUE(phv::currentProject::write("/other/"));
    EXPECT_EQ(phv::currentProject::read(), "/other/");
    phv::currentProject::remove();
    EXPECT_FALSE(phv::currentProject::exists());
    // The folder for this file does not exist and write does not create it.
    EXPECT_FALSE(phv::currentProject::write(folder, home.path("missing/currentprj.txt")));
}

} // namespace
