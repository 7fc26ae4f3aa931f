// The project's data file and its key file "hash.txt", as every program reads and writes them.

#include "common/RecordJson.h"
#include "project/files/DuplicateKeys.h"
#include "project/files/ProjectDataFile.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using phv_test::readFile;
using phv_test::writeAll;

namespace {

class DataFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path() + "/TempPRJ/20261213220509/"; }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }

    static STRconfig config()
    {
        STRconfig c;
        phv::applyConfigDefaults(c);
        c.opiniones = 1;
        c.idiomaPrograma = "Spanish";
        return c;
    }
    STRProyecto project() const
    {
        STRProyecto p;
        phv::resetRunPosition(p);
        p.idUnico = "20261213220509";
        p.rutaPROYECTO = folder();
        p.idiomaProyecto = "Spanish";
        p.pagina = 3;
        p.fichasGrabadas = 42;
        return p;
    }
};

TEST_F(DataFile, BuildsFourLfLinesWithTrimmedKeywords)
{
    STRProyecto p = project();
    const QString text = phv::datafile::buildText(config(), p, "  bares\rcafés \r\n");
    EXPECT_EQ(p.keywords, QString::fromUtf8("bares\rcafés"));
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "[Config]");
    EXPECT_EQ(lines[1], phv::recordToJson(config()));
    EXPECT_EQ(lines[2], "[DATOS_PROYECTO]");
    EXPECT_EQ(lines[3], phv::recordToJson(p));
    EXPECT_FALSE(text.endsWith('\n'));
    EXPECT_FALSE(phv::datafile::isFailureText(text));

    for (const char* failure : {"Error: CreateJSON, STRconfig: ", "ERROR", "error:x", "ERRORES"})
        EXPECT_TRUE(phv::datafile::isFailureText(failure)) << failure;
    for (const char* fine : {"", "[Config]", "ERRO", "x ERROR", " ERROR"})
        EXPECT_FALSE(phv::datafile::isFailureText(fine)) << fine;
}

TEST_F(DataFile, WriteThenReadRestoresBothRecords)
{
    STRProyecto written = project();
    ASSERT_TRUE(phv::datafile::write(config(), written, "kw"));
    const QString path = folder() + "$phv_scrap.tmp";
    EXPECT_FALSE(readFile(path).endsWith('\n'));
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList{"$phv_scrap.tmp"});

    STRconfig c;
    STRProyecto p;
    const auto result = phv::datafile::read(path, c, p, "English");
    EXPECT_TRUE(result.configLoaded);
    EXPECT_TRUE(result.projectLoaded);
    EXPECT_EQ(phv::recordToJson(c), phv::recordToJson(config()));
    EXPECT_EQ(phv::recordToJson(p), phv::recordToJson(written));
    EXPECT_EQ(p.idiomaProyecto, "Spanish") << "a stored language is kept";
}

TEST_F(DataFile, MovedFolderBecomesTheProjectFolderAndEmptyLanguageIsFilledIn)
{
    STRProyecto written = project();
    written.idiomaProyecto.clear();
    ASSERT_TRUE(phv::datafile::write(config(), written, "kw"));
    const QString moved = dir.path() + "/elsewhere/renamed project";
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/elsewhere"));
    ASSERT_TRUE(QDir().rename(folder(), moved));

    STRconfig c;
    STRProyecto p;
    EXPECT_TRUE(phv::datafile::read(moved + "/$phv_scrap.tmp", c, p, "English").loaded());
    EXPECT_EQ(p.rutaPROYECTO, moved + "/");
    EXPECT_EQ(p.idiomaProyecto, "English");
    EXPECT_EQ(p.fichasGrabadas, 42);
}

TEST_F(DataFile, BrokenOrMissingSectionsLeaveTheirRecordUnchanged)
{
    const QString path = folder() + "$phv_scrap.tmp";
    const QString projectJson = phv::recordToJson(project());
    struct Case
    {
        QByteArray content;
        bool configLoaded, projectLoaded;
    };
    const Case cases[] = {
        {"[Config]\n\n[DATOS_PROYECTO]\n" + projectJson.toUtf8(), false, true},
        {"[Config]\n{broken\n[DATOS_PROYECTO]\n" + projectJson.toUtf8(), false, true},
        {"[Config]\n[DATOS_PROYECTO]\n" + projectJson.toUtf8(), false, true},
        {"[Config]\r\n{\"modo\":2}\r\n[DATOS_PROYECTO]\r\n{\"pagina\":5}\r\n", true, true},
        {"[Config]\n{\"modo\":2}\n[DATOS_PROYECTO]\n[1,2]", true, false},
        {"[Config]\n{\"modo\":2}\n[DATOS_PROYECTO]", true, false},
        {"nothing here\n{\"modo\":2}", false, false},
        {"[config]\n{\"modo\":2}\n[datos_proyecto]\n{}", false, false},
        {QByteArray("\x00\xFF\xFE[Config]\x00", 9), false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeAll(path, c.content));
        STRconfig config;
        config.modo = 9;
        STRProyecto p;
        p.pagina = 9;
        p.rutaPROYECTO = "/old/";
        const auto result = phv::datafile::read(path, config, p, "English");
        EXPECT_EQ(result.configLoaded, c.configLoaded) << c.content.constData();
        EXPECT_EQ(result.projectLoaded, c.projectLoaded) << c.content.constData();
        EXPECT_EQ(config.modo, c.configLoaded ? 2 : 9) << c.content.constData();
        if (!c.projectLoaded) {
            EXPECT_EQ(p.pagina, 9);
            EXPECT_EQ(p.rutaPROYECTO, "/old/");
        } else {
            EXPECT_EQ(p.rutaPROYECTO, folder());
        }
    }
    STRconfig config;
    STRProyecto p;
    EXPECT_FALSE(phv::datafile::read(folder() + "missing.tmp", config, p, "English").loaded());
}

TEST_F(DataFile, WriteFailuresReportFalseAndKeepTheLastGoodCopy)
{
    STRProyecto p = project();
    ASSERT_TRUE(phv::datafile::write(config(), p, "first"));
    const QByteArray good = readFile(folder() + "$phv_scrap.tmp");

    STRProyecto noFolder = project();
    noFolder.rutaPROYECTO.clear();
    QString error;
    EXPECT_FALSE(phv::datafile::write(config(), noFolder, "x", &error));
    EXPECT_FALSE(error.isEmpty());

    STRProyecto gone = project();
    gone.rutaPROYECTO = dir.path() + "/does/not/exist/";
    EXPECT_FALSE(phv::datafile::write(config(), gone, "x"));
    EXPECT_EQ(readFile(folder() + "$phv_scrap.tmp"), good);
}

// CRC-32 of "123456789" is 0xCBF43926, above 2147483647.
constexpr int32_t kNegativeKey = -873187034;

TEST(DuplicateKey, IsTheSignedCrcOfNameAndAddress)
{
    EXPECT_EQ(DuplicateKeys::keyFor("12345", "6789"), kNegativeKey);
    EXPECT_EQ(DuplicateKeys::keyFor("The quick brown fox jumps over the lazy dog", ""), 0x414FA339);
    EXPECT_EQ(DuplicateKeys::keyFor("Bar Pepe", ""), DuplicateKeys::keyFor("Bar", " Pepe")) << "no separator";
    EXPECT_NE(DuplicateKeys::keyFor("Bar Pepe", "Calle 1"), DuplicateKeys::keyFor("bar pepe", "calle 1"));
    EXPECT_NE(DuplicateKeys::keyFor(" Bar", "x"), DuplicateKeys::keyFor("Bar", "x")) << "no trimming";
    EXPECT_EQ(DuplicateKeys::keyFor("", ""), 0) << "nothing to key on";
}

TEST(DuplicateKey, KeyFileTasksAndReload)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    const QString file = folder + "hash.txt";
    DuplicateKeys keys;

    EXPECT_TRUE(keys.create(folder));
    EXPECT_TRUE(keys.isOpen());
    EXPECT_EQ(readFile(file), "");
    EXPECT_TRUE(keys.add(kNegativeKey, false, folder));
    keys.close();
    EXPECT_FALSE(keys.isOpen());

    EXPECT_TRUE(keys.add(42, true, folder)) << "reopen: appended, then closed";
    EXPECT_FALSE(keys.isOpen());
    EXPECT_FALSE(keys.add(0, true, folder)) << "key 0 is never stored";
    EXPECT_TRUE(keys.openAppend(folder));
    EXPECT_TRUE(keys.add(-7, false, folder));
    keys.close();
    EXPECT_EQ(readFile(file), "-873187034\r\n42\r\n-7\r\n");
    EXPECT_EQ(keys.keys(), (QVector<int32_t>{kNegativeKey, 42, -7}));

    ASSERT_TRUE(writeAll(file, "  -12345  \r\n\r\n   \r\n3421780262\r\nnot a key\r\n0\r\n17"));
    EXPECT_TRUE(keys.load(folder));
    EXPECT_EQ(keys.keys(), (QVector<int32_t>{-12345, kNegativeKey, 17}));
    EXPECT_TRUE(keys.isDuplicate("12345", "6789"));
    EXPECT_TRUE(keys.contains(-12345));
    EXPECT_FALSE(keys.contains(42)) << "volcar replaces the list";
    EXPECT_TRUE(keys.add(99, false, folder)) << "the file stays open at its end after volcar";
    keys.close();
    EXPECT_TRUE(readFile(file).endsWith("\r\n17\r\n99\r\n")) << "a last line without its end is not merged";

    EXPECT_TRUE(keys.create(folder));
    keys.close();
    EXPECT_EQ(readFile(file), "") << "crear replaces an old file";
}

TEST(DuplicateKey, UnopenableKeyFileKeepsKeysInMemory)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + "/no/such/folder/";
    DuplicateKeys keys;
    keys.add(5, false, missing);
    EXPECT_FALSE(keys.load(missing));
    EXPECT_EQ(keys.keys(), QVector<int32_t>{5}) << "the list stays as it was";
    EXPECT_FALSE(keys.add(6, true, missing));
    EXPECT_TRUE(keys.contains(6)) << "kept in memory only";
    EXPECT_FALSE(keys.load("")) << "no project folder, no file";

    int32_t key = 0;
    EXPECT_FALSE(keys.isDuplicate("", "", &key));
    EXPECT_EQ(key, 0);
}

} // namespace
