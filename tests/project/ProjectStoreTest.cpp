// Saving a project under a name (move, copy, same name, overwrite question, retry frame,
// refused names, planning apart from the file work), the project lists, opening a project
// back into the record list, and restoring an interrupted run at start-up.

#include "ProjectFixture.h"
#include "common/ProgramEnvironment.h"

#include "core/CurrentProject.h"
#include "core/Trace.h"
#include "project/ContinueProject.h"
#include "project/ProjectStore.h"
#include "common/MessageIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace phv;
using namespace phv::project;

namespace {

// Runs the project functions in a temporary program folder with scripted answers in place of a
// user. A test queues its answers before the call that asks for them, then compares the folders on
// disk, the state in context and the boxes recorded. Hooks supply the keywords and count the
// refreshes of the project lists.
class ProjectStoreTest : public ::testing::Test
{
protected:
    test::ProgramHome home;
    AppContext context;
    // Declared after context because it hooks into that context's dialogs; being destroyed first,
    // it can still unhook itself from them.
    test::DialogLog boxes{*context.dialogs};
    ProjectHooks hooks;
    int refreshed = 0;
    QString keywords = QStringLiteral("restaurantes\nmarisquerías");

    void SetUp() override
    {
        test::prepareContext(context);
        // Reads the member at the time of the call, so a save takes whatever keywords hold at that
        // moment.
        hooks.keywordText = [this] { return keywords; };
        hooks.refreshProjectLists = [this] { ++refreshed; };
    }
    // Saving and opening leave the writer pointing at a part inside this test's folder. It goes
    // back to the path that stands for no project.
    void TearDown() override { temporaryWorkbook(context).setCurrentPart(TemporaryWorkbook::noProjectPartPath()); }

    QString temporaryFolder(const QString& id = QStringLiteral("20240101120000")) const
    {
        return home.path() + QStringLiteral("TempPRJ/") + id + QLatin1Char('/');
    }
    QString savedFolder(const QString& name) const
    {
        return home.path() + QStringLiteral("Projects/") + name + QLatin1Char('/');
    }

    // Reads the data file on disk, so a test sees what was really stored and not what context
    // holds in memory. A failed read is reported without stopping the test, as ASSERT cannot be
    // used in a function that returns a value.
    STRProyecto storedProject(const QString& folder) const
    {
        STRconfig config;
        STRProyecto project;
        EXPECT_TRUE(datafile::read(folder + datafile::fileName(), config, project, QStringLiteral("Spanish")).loaded());
        return project;
    }

    // The complete text of the box, with the prefix the log gives to a box answered from the
    // script. Built from the language table, so a changed translation does not break the tests.
    QString overwriteQuestion() const
    {
        return QStringLiteral("[scripted] ") + context.language.message(phv::msg::OverwriteAttention) +
               QStringLiteral(": ") + context.language.message(phv::msg::ProjectFolderExists) +
               QStringLiteral(".\r\n\r\n") + context.language.message(phv::msg::OverwriteQuestion);
    }
};

// A save rewrites the data file with the new name and keywords, so it is left out where two
// folders must hold the same content.
QMap<QString, QByteArray> withoutDataFile(QMap<QString, QByteArray> digest)
{
    digest.remove(datafile::fileName());
    return digest;
}

} // namespace

TEST_F(ProjectStoreTest, SavingATemporaryProjectUnderANewNameMovesIt)
{
    const QString source = temporaryFolder();
    test::buildProject(context, source, 3);
    // A file the program knows nothing about: the whole folder has to move, not just the parts and
    // the data file.
    QFile notes(source + QStringLiteral("notas.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("apuntes");
    notes.close();
    ASSERT_TRUE(currentProject::write(source));
    // Puts the writer inside the folder about to be moved, to check below that it follows to the
    // new place.
    temporaryWorkbook(context).setCurrentPart(partPath(source, 1));
    const auto before = test::folderDigest(source);

    // The blanks around the name are removed, giving the folder "Mi proyecto".
    context.dialogs->setNextText(QStringLiteral("  Mi proyecto "));
    EXPECT_TRUE(saveProjectAs(context, hooks));

    const QString target = savedFolder(QStringLiteral("Mi proyecto"));
    EXPECT_FALSE(QFileInfo::exists(source));
    // The folder that holds the temporary projects stays; just the saved project leaves it.
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("TempPRJ")).isDir());
    const auto after = test::folderDigest(target);
    // All file names must match, the data file's included, while the content is compared without
    // it.
    EXPECT_EQ(after.keys(), before.keys());
    EXPECT_EQ(withoutDataFile(after), withoutDataFile(before));

    const STRProyecto stored = storedProject(target);
    EXPECT_EQ(stored.idUnico, QStringLiteral("Mi proyecto"));
    EXPECT_EQ(stored.keywords, keywords);
    EXPECT_EQ(stored.xlsParteNumero, 1);
    EXPECT_EQ(context.proyecto.rutaPROYECTO, target);
    EXPECT_EQ(context.proyecto.idUnico, QStringLiteral("Mi proyecto"));
    // The path in context and the writer's current part must both change. If one kept the old
    // path, later writing would go to a folder that no longer exists.
    EXPECT_EQ(context.proyecto.fichero, target + QStringLiteral("tmp_0001.xlsx"));
    EXPECT_EQ(temporaryWorkbook(context).currentPart(), target + QStringLiteral("tmp_0001.xlsx"));
    // The pointer named the temporary folder, which is gone; keeping it would offer a missing
    // project at the next start.
    EXPECT_FALSE(currentProject::exists());
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(boxes.lines.isEmpty()) << boxes.lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ProjectStoreTest, SavingASavedProjectUnderItsOwnNameRewritesOnlyTheDataFile)
{
    const QString folder = savedFolder(QStringLiteral("Ventas"));
    test::buildProject(context, folder, 3);
    const auto before = test::folderDigest(folder);
    const QByteArray dataBefore = test::fileBytes(folder + datafile::fileName());

    context.dialogs->setNextText(QStringLiteral("Ventas"));
    EXPECT_TRUE(saveProjectAs(context, hooks));

    EXPECT_EQ(withoutDataFile(test::folderDigest(folder)), withoutDataFile(before));
    // The project was built with other keywords than the hook returns, so a rewritten data file
    // must differ.
    EXPECT_NE(test::fileBytes(folder + datafile::fileName()), dataBefore);
    EXPECT_EQ(storedProject(folder).keywords, keywords);
    // Saving under the same name must not leave a second folder, such as a copy made on the way.
    EXPECT_EQ(QDir(home.path() + QStringLiteral("Projects")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Ventas")});
    EXPECT_TRUE(boxes.lines.isEmpty()) << boxes.lines.join(QLatin1Char('\n')).toStdString();

    // Under another name a saved project is copied; the original stays.
    context.dialogs->setNextText(QStringLiteral("Ventas 2"));
    EXPECT_TRUE(saveProjectAs(context, hooks));
    EXPECT_EQ(withoutDataFile(test::folderDigest(savedFolder(QStringLiteral("Ventas 2")))), withoutDataFile(before));
    EXPECT_EQ(withoutDataFile(test::folderDigest(folder)), withoutDataFile(before));
    // After a copy the program goes on working in the new folder, so further changes do not reach
    // the original.
    EXPECT_EQ(context.proyecto.rutaPROYECTO, savedFolder(QStringLiteral("Ventas 2")));
}

TEST_F(ProjectStoreTest, AnExistingTargetIsReplacedOnlyAfterYes)
{
    // buildProject points its context at the folder it fills. A second context builds the target,
    // so the first keeps the project to be saved.
    AppContext other;
    other.dialogs = context.dialogs; // the boxes this test watches
    test::prepareContext(other);
    const QString target = savedFolder(QStringLiteral("Destino"));
    test::buildProject(other, target, 1);
    // The source has no such file, so its absence at the end shows that the target was emptied and
    // not merged.
    QFile old(target + QStringLiteral("antiguo.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    const QString source = temporaryFolder();
    test::buildProject(context, source, 4);
    ASSERT_TRUE(currentProject::write(source));
    const auto sourceBefore = test::folderDigest(source);
    const auto targetBefore = test::folderDigest(target);

    // No: both folders stay as they were, nothing is reported as failed.
    context.dialogs->setNextText(QStringLiteral("Destino"));
    context.dialogs->setNextAnswer(dialogs::Answer::No);
    // The result is true although nothing was saved: true here means that no failure occurred, not
    // that the target was written.
    EXPECT_TRUE(saveProjectAs(context, hooks));
    EXPECT_EQ(test::folderDigest(source), sourceBefore);
    EXPECT_EQ(test::folderDigest(target), targetBefore);
    EXPECT_EQ(context.proyecto.rutaPROYECTO, source);
    EXPECT_TRUE(currentProject::exists());
    EXPECT_EQ(boxes.count(overwriteQuestion()), 1) << boxes.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes.lines.size(), 1);

    // Yes: the target is emptied and receives the project.
    context.dialogs->setNextText(QStringLiteral("Destino"));
    context.dialogs->setNextAnswer(dialogs::Answer::Yes);
    EXPECT_TRUE(saveProjectAs(context, hooks));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(withoutDataFile(test::folderDigest(target)), withoutDataFile(sourceBefore));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("antiguo.txt")));
    EXPECT_EQ(storedProject(target).idUnico, QStringLiteral("Destino"));
    // The log is not cleared between the two saves, so this counts one question from the No round
    // and one from the Yes round.
    EXPECT_EQ(boxes.count(overwriteQuestion()), 2);
    EXPECT_EQ(boxes.count(QStringLiteral("Error")), 0);
}

// Goes through the two steps one at a time: planSave decides what would happen, and saveToPlan
// does the file work with the user's decision passed in as a flag.
TEST_F(ProjectStoreTest, PlanningChangesNoFileAndTheFileWorkReplacesOnlyWhatTheUserAllowed)
{
    AppContext other;
    other.dialogs = context.dialogs; // the boxes this test watches
    test::prepareContext(other);
    const QString target = savedFolder(QStringLiteral("Destino"));
    test::buildProject(other, target, 1);
    const QString source = temporaryFolder();
    test::buildProject(context, source, 2);
    const auto sourceBefore = test::folderDigest(source);
    const auto targetBefore = test::folderDigest(target);

    const SavePlan plan = planSave(context, QStringLiteral("Destino"), keywords);
    EXPECT_TRUE(plan.possible);
    EXPECT_TRUE(plan.replacesAnother);
    EXPECT_EQ(plan.target, target);
    // A free name needs no leave, and a name with a slash gives a plan marked as not possible.
    EXPECT_FALSE(planSave(context, QStringLiteral("Libre"), keywords).replacesAnother);
    EXPECT_FALSE(planSave(context, QStringLiteral("a/b"), keywords).possible);
    EXPECT_EQ(test::folderDigest(source), sourceBefore);
    EXPECT_EQ(test::folderDigest(target), targetBefore);
    EXPECT_FALSE(QFileInfo::exists(savedFolder(QStringLiteral("Libre"))));

    // Without the user's leave the other project stays, and nothing is asked on the way.
    EXPECT_FALSE(saveToPlan(context, plan, false, hooks));
    EXPECT_EQ(test::folderDigest(source), sourceBefore);
    EXPECT_EQ(test::folderDigest(target), targetBefore);
    EXPECT_EQ(context.proyecto.rutaPROYECTO, source);

    // The same plan can be used again, because the refused attempt changed neither folder nor
    // context.
    EXPECT_TRUE(saveToPlan(context, plan, true, hooks));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(withoutDataFile(test::folderDigest(target)), withoutDataFile(sourceBefore));
    // Neither step shows a box; asking the overwrite question is left to the caller.
    EXPECT_TRUE(boxes.lines.isEmpty()) << boxes.lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ProjectStoreTest, ProjectNamesThatCouldLeaveProjectsOrBreakTheFileSystemAreRefused)
{
    // Names are judged after trimming, so " .. " fails like "..". Length is counted in UTF-8
    // bytes: 255 letters "a" pass and 256 fail, while 128 letters of two bytes each make 256 and
    // fail too.
    const struct
    {
        QString name;
        bool valid;
    } cases[] = {
        {QStringLiteral("Ventas 2024"), true},
        {QStringLiteral("ñandú & café"), true},
        {QString(255, QLatin1Char('a')), true},
        {QString(), false},
        {QStringLiteral("   "), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral(" .. "), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("../fuera"), false},
        {QStringLiteral("/tmp/x"), false},
        {QStringLiteral("con\x01trol"), false},
        {QStringLiteral("tab\tname"), false},
        {QStringLiteral("line\nbreak"), false},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral("x"), false},
        {QStringLiteral("del\x7f"), false},
        {QString(256, QLatin1Char('a')), false},
        {QString(128, QChar(0x00F1)), false}, // 256 bytes in UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidProjectName(c.name), c.valid) << c.name.toStdString();

    // Each refused answer shows the warning and asks again; an empty answer ends.
    const QString source = temporaryFolder();
    test::buildProject(context, source, 2);
    const auto before = test::folderDigest(source);
    // Queues five answers for one call: four bad names, each leading to a warning and a new
    // question, then the empty one that ends the loop. Hence four boxes below.
    for (const QString& name : {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("con\x01trol"),
                                QString(256, QLatin1Char('x')), QString()})
        context.dialogs->setNextText(name);
    EXPECT_FALSE(saveProjectAs(context, hooks));
    EXPECT_EQ(boxes.count(QStringLiteral("INFO: INVALID DIRECTORY NAME")), 4);
    EXPECT_EQ(boxes.lines.size(), 4);
    // This also holds when the folder does not exist; the next check shows that it was not created
    // at all.
    EXPECT_TRUE(
        QDir(home.path() + QStringLiteral("Projects")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Lists the program folder with hidden entries, so a folder created through ".." or a leftover
    // helper file would be noticed.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              (QStringList{QStringLiteral("TempPRJ")}));
    EXPECT_EQ(test::folderDigest(source), before);
    EXPECT_EQ(context.proyecto.rutaPROYECTO, source);

    // Without anybody to answer, the input box counts as cancelled.
    EXPECT_FALSE(saveProjectAs(context, hooks));
}

TEST_F(ProjectStoreTest, AFailedSaveOffersARetryAndReportsTheCancel)
{
    const QString source = temporaryFolder();
    test::buildProject(context, source, 2);
    const QString dataFile = source + datafile::fileName();
    const QByteArray data = test::fileBytes(dataFile);
    // Without its data file the project cannot be saved, which makes the failure repeatable until
    // the file returns.
    ASSERT_TRUE(QFile::remove(dataFile));
    const LanguageTable& language = context.language;
    // The log marks a question answered from the script with "[scripted]" and a plain notice with
    // "[message]", so the two texts cannot be confused.
    const QString errorBox = QStringLiteral("[scripted] Error: ") + language.message(phv::msg::ExportFailed) +
                             QStringLiteral("\r\n\r\nNuevo\r\n\r\n") + language.message(phv::msg::RetryQuestion);
    const QString cancelBox = QStringLiteral("[message] ") + language.message(phv::msg::Information) +
                              QStringLiteral(": ") + language.message(phv::msg::OperationCancelled) +
                              QStringLiteral("\r\n\r\n") + language.message(phv::msg::ProjectNotSaved);

    // Yes tries again, No gives up with the cancel message.
    context.dialogs->setNextText(QStringLiteral("Nuevo"));
    // The first attempt fails and Yes starts a second; that fails as well and No ends it. This
    // gives two error boxes and one cancel message.
    context.dialogs->setNextAnswer(dialogs::Answer::Yes);
    context.dialogs->setNextAnswer(dialogs::Answer::No);
    EXPECT_FALSE(saveProjectAs(context, hooks));
    EXPECT_EQ(boxes.count(errorBox), 2) << boxes.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes.count(cancelBox), 1);
    // A failed save must not leave a half-made target, which would later trigger the overwrite
    // question, and the source must keep its parts.
    EXPECT_FALSE(QFileInfo::exists(savedFolder(QStringLiteral("Nuevo"))));
    EXPECT_TRUE(QFileInfo(source + QStringLiteral("tmp_0001.xlsx")).isFile());

    // The cause goes away while the box is up: the retry saves.
    boxes.lines.clear();
    // Runs when the error box is logged, before the retry begins. The file object closes at the
    // end of the block, so the data is on disk when the second attempt looks for it.
    boxes.onBox = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("[scripted] Error"))) {
            QFile file(dataFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
        }
    };
    context.dialogs->setNextText(QStringLiteral("Nuevo"));
    context.dialogs->setNextAnswer(dialogs::Answer::Yes);
    EXPECT_TRUE(saveProjectAs(context, hooks));
    EXPECT_EQ(boxes.count(errorBox), 1);
    EXPECT_EQ(boxes.count(cancelBox), 0);
    EXPECT_TRUE(QFileInfo(savedFolder(QStringLiteral("Nuevo")) + datafile::fileName()).isFile());
    EXPECT_FALSE(QFileInfo::exists(source));
}

TEST_F(ProjectStoreTest, ListsSavedAlphabeticallyTemporaryNewestFirstAndPlainFiles)
{
    // Mixed capitals show that the order ignores case: a plain byte order would put "Zeta uno"
    // before "beta".
    for (const char* name : {"gamma", "Alpha", "beta", "Zeta uno"})
        ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("Projects/") + QLatin1String(name)));
    // A loose file among the projects must not appear in the list of names.
    QFile loose(home.path() + QStringLiteral("Projects/suelto.txt"));
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
    loose.close();
    // Created out of order on purpose. The ids have equal length with the year first, so comparing
    // them as text also orders them by time.
    for (const char* id : {"20240101000000", "20231231235959", "20240102080000"})
        ASSERT_TRUE(QDir().mkpath(temporaryFolder(QLatin1String(id))));

    EXPECT_EQ(projectNames(false), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"),
                                                QStringLiteral("gamma"), QStringLiteral("Zeta uno")}));
    EXPECT_EQ(projectNames(true), (QStringList{QStringLiteral("20240102080000"), QStringLiteral("20240101000000"),
                                               QStringLiteral("20231231235959")}));

    const QString folder = temporaryFolder(QStringLiteral("20240102080000"));
    test::buildProject(context, folder, 1);
    // Subfolders are left out of the file list, so "LOGS" is missing from the expected names.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("LOGS")));
    QFile extra(folder + QStringLiteral("Apuntes.txt"));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    EXPECT_EQ(projectFiles(folder), (QStringList{QStringLiteral("$phv_scrap.tmp"), QStringLiteral("Apuntes.txt"),
                                                 QStringLiteral("hash.txt"), QStringLiteral("tmp_0001.xlsx")}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(projectFiles(home.path() + QStringLiteral("nothing/")).isEmpty());
}

TEST_F(ProjectStoreTest, OpeningShowsTheRecordsOfTheLastPartOnly)
{
    const QString folder = temporaryFolder();
    context.config.opiniones = 1;
    // 1234 records fill parts of 500, 500 and 234. The last part holds the serials 1000 to 1233,
    // which the names below rely on.
    test::buildProject(context, folder, 1234, QStringLiteral("bares\ncafés"));
    // The data file names a part that was never written (a crash right after starting it).
    context.proyecto.xlsParteNumero = 4;
    // Opening for writing creates an empty file. It is too small to count as a part, so the search
    // has to go down from 4 to 3.
    QFile(partPath(folder, 4)).open(QIODevice::WriteOnly);
    ASSERT_TRUE(datafile::write(context.config, context.proyecto, QStringLiteral("bares\ncafés")));

    AppContext opened;
    opened.dialogs = context.dialogs; // the boxes this test watches
    test::prepareContext(opened);
    // Set to the opposite of the stored value, so the check further down can tell that the
    // project's setting was loaded.
    opened.config.opiniones = 0;
    RecordLines lines;
    // A record from before the opening: the list must be replaced, giving 234 records and not 235.
    lines.appendRecord(test::sampleRecord(0, 99999));
    TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, context.dialogs};
    QList<int> progress;
    const OpenResult result =
        openProject(opened, folder + datafile::fileName(), lines, writer, [&](int row) { progress << row; });

    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.records, 234);
    EXPECT_EQ(result.partPath, partPath(folder, 3));
    ASSERT_EQ(lines.recordCount(), 234);
    EXPECT_EQ(lines.lineCount(), 234);
    // A part of 234 records reports once, at the end, with the count plus one. A full part also
    // reports at 500, as the next test shows.
    EXPECT_EQ(progress, QList<int>{235});
    const PlaceRecord& first = lines.records.front();
    EXPECT_EQ(first.name, QStringLiteral("Bar número 1000"));
    // Row numbers start again at 0 in every part, while the hash follows the serial in the
    // project: 1000 + 1000 = 2000.
    EXPECT_EQ(first.rowNumber, 0);
    EXPECT_EQ(first.hash, 2000);
    EXPECT_EQ(first.description, QStringLiteral("Terraza\r\"Wi-Fi\""));
    // The list keeps shortened texts: the first 30 characters of the unescaped reviews, and 7 of
    // the embed code, each followed by "...".
    EXPECT_EQ(first.reviewsText,
              place::xmlUnescape(test::sampleRecord(0, 0).reviewsText).left(30) + QStringLiteral("..."));
    EXPECT_EQ(first.embedCode, QStringLiteral("<iframe..."));
    EXPECT_EQ(lines.lines[0], place::buildRecordLine(first));
    EXPECT_EQ(lines.records.back().name, QStringLiteral("Bar número 1233"));
    EXPECT_EQ(lines.records.back().rowNumber, 233);

    EXPECT_EQ(opened.config.opiniones, 1); // the project's settings come with it
    EXPECT_EQ(opened.proyecto.keywords, QStringLiteral("bares\ncafés"));
    EXPECT_EQ(opened.proyecto.rutaPROYECTO, folder);
    // The part number is corrected from the stored 4 to the part really found, and the file path
    // and the writer agree with it. Otherwise new records would go to the wrong part.
    EXPECT_EQ(opened.proyecto.xlsParteNumero, 3);
    EXPECT_EQ(opened.proyecto.fichero, partPath(folder, 3));
    EXPECT_EQ(writer.currentPart(), partPath(folder, 3));
}

TEST_F(ProjectStoreTest, OpeningAFullPartReportsProgressAndADamagedPartChangesNothing)
{
    const QString folder = temporaryFolder();
    // Exactly one full part, the case where the report at 500 and the final one at 501 both occur.
    test::buildProject(context, folder, 500);
    AppContext opened;
    opened.dialogs = context.dialogs; // the boxes this test watches
    test::prepareContext(opened);
    RecordLines lines;
    TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, context.dialogs};
    QList<int> progress;
    ASSERT_TRUE(
        openProject(opened, folder + datafile::fileName(), lines, writer, [&](int row) { progress << row; }).loaded);
    EXPECT_EQ(lines.recordCount(), 500);
    EXPECT_EQ(progress, (QList<int>{500, 501}));

    // A part that cannot be read: not loaded, the list and the program's state unchanged.
    QFile part(partPath(folder, 1));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    // At 29 bytes the file is large enough to count as present, so the failure comes from reading
    // it and not from looking for it.
    part.write("this is not a workbook at all");
    part.close();
    AppContext before;
    before.dialogs = context.dialogs; // the boxes this test watches
    test::prepareContext(before);
    // A path that no opening in this test could produce, so any change to the state would show.
    before.proyecto.rutaPROYECTO = QStringLiteral("/elsewhere/");
    before.config.opiniones = 0;
    AppContext again = before;
    EXPECT_FALSE(openProject(again, folder + datafile::fileName(), lines, writer).loaded);
    // The list still holds the records of the successful opening, so it may be replaced only once
    // the part has been read.
    EXPECT_EQ(lines.recordCount(), 500);
    EXPECT_EQ(again.proyecto.rutaPROYECTO, QStringLiteral("/elsewhere/"));
    EXPECT_EQ(again.config.opiniones, 0);

    // No data file: nothing.
    EXPECT_FALSE(openProject(again, folder + QStringLiteral("missing.tmp"), lines, writer).loaded);
}

TEST_F(ProjectStoreTest, OpeningWithNoBookOpenTracesNoCloseError)
{
    const QString folder = temporaryFolder();
    test::buildProject(context, folder, 3);
    // Opened after the project is built, so the trace covers the opening alone and not the closing
    // of the parts written before it.
    trace::openNew(QStringLiteral("FECHA DE CREACION:"));
    AppContext opened;
    opened.dialogs = context.dialogs; // the boxes this test watches
    test::prepareContext(opened);
    RecordLines lines;
    TemporaryWorkbook writer{phv::ProgramEnvironment::fromProcess().waitScale, context.dialogs};
    // The test makes sense only if this writer has no book open, as an opening must then not try
    // to close one.
    ASSERT_FALSE(writer.isOpen());
    const bool loaded = openProject(opened, folder + datafile::fileName(), lines, writer).loaded;
    const QString traced = QString::fromUtf8(test::fileBytes(trace::currentFile()));
    trace::close();
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(traced.contains(QStringLiteral("error:close"))) << qPrintable(traced);
    EXPECT_TRUE(boxes.lines.isEmpty());
}

TEST_F(ProjectStoreTest, AnInterruptedRunIsOfferedAndOpenedFromARelativePointer)
{
    const QString folder = temporaryFolder();
    test::buildProject(context, folder, 3);
    const QString dataFile = folder + datafile::fileName();
    const LanguageTable& language = context.language;
    // The expected question uses plain "\n" breaks, unlike the overwrite question with its "\r\n".
    const QString question = language.message(phv::msg::RestoreAttention) + QStringLiteral(": ") +
                             language.message(phv::msg::InterruptedRun) + QStringLiteral(".\n\n") +
                             language.message(phv::msg::RestoreQuestion) + QStringLiteral("\n\n(") +
                             language.message(phv::msg::LostForever) + QLatin1Char(')');
    QStringList opened;
    // Records the path it receives and reports success, so the test checks which file would be
    // opened without loading it.
    auto open = [&](const QString& path) {
        opened << path;
        return true;
    };
    // Writes the pointer file directly, which lets the test choose relative, absolute and
    // unfinished paths.
    auto writePointer = [](const QByteArray& text) {
        QFile file(currentProject::defaultPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };

    // No pointer file: nothing is asked.
    EXPECT_FALSE(resumeInterruptedRun(context, false, open));
    EXPECT_TRUE(boxes.lines.isEmpty());

    // Relative pointer, Yes.
    writePointer("TempPRJ/20240101120000/");
    context.dialogs->setNextAnswer(dialogs::Answer::Yes);
    EXPECT_TRUE(resumeInterruptedRun(context, false, open));
    EXPECT_EQ(opened, QStringList{dataFile});
    EXPECT_EQ(boxes.count(QStringLiteral("[scripted] ") + question), 1)
        << boxes.lines.join(QLatin1Char('\n')).toStdString();

    // Autostart answers Yes without asking; an absolute pointer without final "/" works too.
    writePointer(folder.chopped(1).toUtf8());
    EXPECT_TRUE(resumeInterruptedRun(context, true, open));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), dataFile);
    // Still the one box from the first question, so autostart asked nothing.
    EXPECT_EQ(boxes.lines.size(), 1);

    // No: the pointer is deleted and nothing opened.
    context.dialogs->setNextAnswer(dialogs::Answer::No);
    EXPECT_FALSE(resumeInterruptedRun(context, false, open));
    EXPECT_FALSE(currentProject::exists());
    EXPECT_EQ(opened.size(), 2);

    // A pointer to a folder without a data file opens nothing.
    writePointer("TempPRJ/nada/");
    EXPECT_FALSE(resumeInterruptedRun(context, true, open));
    EXPECT_EQ(opened.size(), 2);

    // An unreadable pointer resets the run position.
    ASSERT_TRUE(QFile::remove(currentProject::defaultPath()));
    ASSERT_TRUE(QDir().mkpath(currentProject::defaultPath()));
    // Values other than 0, so that the reset can be seen.
    context.proyecto.pagina = 7;
    context.proyecto.nficha = 12;
    EXPECT_FALSE(resumeInterruptedRun(context, true, open));
    EXPECT_EQ(context.proyecto.pagina, 0);
    EXPECT_EQ(context.proyecto.nficha, 0);
    EXPECT_EQ(opened.size(), 2);
}

// A run killed before its first place reached the project (a coordinator killed early) left a
// data file but no part: the project is still continued, from no rows. Without a data file
// there is nothing to continue.
TEST_F(ProjectStoreTest, AProjectWithoutItsFirstPartYetIsContinuedFromNoRows)
{
    const QString folder = temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    RecordLines lines;
    // One record already in the list, to show that continuing from no part empties it.
    lines.appendRecord(test::sampleRecord(0, 7));
    // The pointer alone is not enough: the folder exists and is named, but it has no data file
    // yet.
    ASSERT_TRUE(currentProject::write(folder));
    EXPECT_FALSE(loadProjectToContinue(context, lines)) << "no data file: no project";

    context.proyecto.rutaPROYECTO = folder;
    context.proyecto.xlsParteNumero = 1;
    ASSERT_TRUE(datafile::write(context.config, context.proyecto, keywords));
    ASSERT_FALSE(QFileInfo::exists(partPath(folder, 1)));
    // A fresh context knows nothing of the folder, so the project has to be found through the
    // pointer.
    AppContext continued;
    continued.dialogs = context.dialogs; // the boxes this test watches
    test::prepareContext(continued);
    ASSERT_TRUE(loadProjectToContinue(continued, lines));
    EXPECT_EQ(continued.proyecto.rutaPROYECTO, folder);
    EXPECT_EQ(lines.lineCount(), 0);
}
