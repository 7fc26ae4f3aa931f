#include "common/AtomicFile.h"
#include "common/Endpoints.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using phv_test::readFile;
using phv_test::writeAll;

namespace {

// Hidden entries are listed too, so a leftover temporary file whose name starts with a dot would
// also fail the comparison.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The first text is longer than the second on purpose: writing over the old file without cutting
// it would leave the tail of the first version behind.
TEST(AtomicFile, ReplacesWholeFileAndLeavesNoTemporaryBehind)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.txt";
    ASSERT_TRUE(phv::writeFileAtomically(path, "first version, long"));
    ASSERT_TRUE(phv::writeFileAtomically(path, "second"));
    EXPECT_EQ(readFile(path), "second");
    EXPECT_EQ(entries(dir.path()), QStringList{"a.txt"});

    QString error;
    // The parent folder does not exist, so there is no place for the new content; the error text
    // has to be filled along with the false result.
    EXPECT_FALSE(phv::writeFileAtomically(dir.path() + "/missing/a.txt", "x", &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    EXPECT_FALSE(phv::writeFileAtomically(dir.path() + "/sub", "x")) << "a folder is never replaced";
    EXPECT_TRUE(QFileInfo(dir.path() + "/sub").isDir());
}

// Each load starts again from the defaults, so a value from an earlier file does not linger in the
// next result. The caller clears the problem list between loads, so each size counts one load.
TEST(EndpointsFile, DefaultsOverridesAndProblems)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/endpoints.json";
    QStringList problems;
    Endpoints e = Endpoints::load(path, &problems);
    EXPECT_TRUE(problems.isEmpty()) << "the file is optional";
    EXPECT_EQ(e.mapSite, "https://www.google.com");
    EXPECT_EQ(e.consentHost, "consent.google.com");
    EXPECT_EQ(e.accountsHost, "accounts.google.com");
    EXPECT_EQ(e.mainWebHost, "www.google.com");
    EXPECT_TRUE(e.updateServer.isEmpty());

    // A number where text is expected leaves updateServer at its empty default and is reported,
    // while the valid members beside it still take effect.
    ASSERT_TRUE(writeAll(path, R"({"mapSite":"http://127.0.0.1:8123","updateServer":7,"faqUrl":null,
                                   "newsUrl":"http://127.0.0.1:8123/news","unknown":{"x":[1]}})"));
    problems.clear();
    e = Endpoints::load(path, &problems);
    EXPECT_EQ(e.mapSite, "http://127.0.0.1:8123");
    EXPECT_EQ(e.newsUrl, "http://127.0.0.1:8123/news");
    EXPECT_TRUE(e.updateServer.isEmpty());
    EXPECT_EQ(e.consentHost, "consent.google.com");
    EXPECT_EQ(problems.size(), 2) << problems.join(" | ").toStdString();
    EXPECT_TRUE(problems.join(" ").contains("updateServer"));

    // A cut-off object, an array at the top and bytes that are not text each give one problem and
    // leave the defaults in place. The length 3 keeps the NUL byte in the last one.
    for (const QByteArray& bad : {QByteArray("{\"mapSite\":"), QByteArray("[\"x\"]"), QByteArray("\xFF\xFE\x00", 3)}) {
        ASSERT_TRUE(writeAll(path, bad));
        problems.clear();
        e = Endpoints::load(path, &problems);
        EXPECT_EQ(problems.size(), 1);
        EXPECT_EQ(e.mapSite, "https://www.google.com");
    }

    // A path that exists but cannot be read as a file is a problem, unlike a missing file, which
    // is accepted silently.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/folder.json"));
    problems.clear();
    e = Endpoints::load(dir.path() + "/folder.json", &problems);
    EXPECT_EQ(problems.size(), 1) << "unreadable";
    EXPECT_EQ(e.mainWebHost, "www.google.com");
    EXPECT_NO_THROW(Endpoints::load(path)) << "problems may be ignored";
}

// The site's cap: a JSON number or a text of digits; anything else keeps 120 and is reported.
TEST(EndpointsFile, ResultCapIsANumberOrATextOfDigits)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/endpoints.json";
    EXPECT_EQ(Endpoints::load(path).resultCap, 120);
    const struct
    {
        const char* json;
        int cap;
        bool problem;
    } cases[] = {
        {R"({"resultCap":20})", 20, false},   {R"({"resultCap":" 60 "})", 60, false},
        {R"({"resultCap":"6x"})", 120, true}, {R"({"resultCap":0})", 120, true},
        {R"({"resultCap":-5})", 120, true},   {R"({"resultCap":12.5})", 120, true},
        {R"({"resultCap":[20]})", 120, true}, {R"({"resultCap":""})", 120, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        ASSERT_TRUE(writeAll(path, c.json));
        QStringList problems;
        EXPECT_EQ(Endpoints::load(path, &problems).resultCap, c.cap);
        EXPECT_EQ(problems.size(), c.problem ? 1 : 0) << problems.join(" | ").toStdString();
    }
}

} // namespace
