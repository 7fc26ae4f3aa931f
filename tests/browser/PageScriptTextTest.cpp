// Exact texts of the page scripts and the result mapping of the element operations,
// checked against a recording page driver (no browser needed).
#include "browser/PageScriptText.h"
#include "browser/PageElements.h"
#include "common/ProgramEnvironment.h"
#include "browser/host/Environment.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariant>
#include <deque>

#include <unistd.h>

using namespace phv::browser;

namespace {

// Checks the script texts meant for the page and how PageElements turns the page's answers into
// results, without a browser. One table compares generated scripts with their full expected text;
// a second gives RecordingDriver a prepared answer, runs one operation and compares the result.
// The driver stands in for the page: it records each script and takes its answers from a queue, so
// answers must be queued in the order in which the scripts will run. Further tests cover the page
// snapshots, the account of waiting times and the engine switches in the process environment.
struct ScriptCase
{
    // Becomes the last part of the googletest name, so it must be unique within the table and
    // consist of letters, digits and underscores only.
    const char* name;
    QString script;
    QString expected;
};

// Adds no state of its own; TEST_P needs a fixture type that carries the parameter.
class ScriptTextTest : public ::testing::TestWithParam<ScriptCase>
{
};

// The whole text counts, including indentation and the CR LF line ends, so a change of spacing in
// a script builder already fails here. Converting to std::string lets googletest print the two
// texts readably.
TEST_P(ScriptTextTest, BuildsExactText)
{
    EXPECT_EQ(GetParam().script.toStdString(), GetParam().expected.toStdString());
}

// The locating statement shared by several expected texts, with its line end included so that the
// next line can be appended directly. The locator is placed between double quotes in the script,
// which is why the XPath uses single quotes for its own string.
const QString XPathDiv = QStringLiteral("var elementoZ = document.evaluate(\"//div[@id='minimap']\", document, null, "
                                        "XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;\r\n");

// Without a kind, a locator starting with # becomes querySelector and one starting with // or (
// becomes an XPath evaluation. The existence script obeys its kind instead: "#id" with kind xpath
// is evaluated as XPath, and "tag name" produces no locating statement at all. Counting takes a
// plain word as a class name. A script's value is that of its last executed expression, so a
// missing element normally yields 'ElementoNulo'. The SetValorToId script has no such branch, and
// calling removeAttribute on null throws in the page.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptTextTest,
    ::testing::Values(
        ScriptCase{"CssLocator", scripts::locatingStatement(QStringLiteral("#searchbox"), QStringLiteral("elementoZ")),
                   QStringLiteral("var elementoZ = document.querySelector(\"#searchbox\");\r\n")},
        ScriptCase{"XPathLocator",
                   scripts::locatingStatement(QStringLiteral("//div[@id='minimap']"), QStringLiteral("elementoZ")),
                   XPathDiv},
        ScriptCase{"ParenthesisedXPath",
                   scripts::locatingStatement(QStringLiteral("(//button)[1]"), QStringLiteral("v")),
                   QStringLiteral("var v = document.evaluate(\"(//button)[1]\", document, null, "
                                  "XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;\r\n")},
        ScriptCase{"Click", scripts::clickScript(QStringLiteral("//div[@id='minimap']")),
                   QStringLiteral("// WebGadget_ElementClick()\r\n") + XPathDiv +
                       QStringLiteral("if (elementoZ!=null) {\r\n   elementoZ.click();\r\n}\r\nelse {\r\n  "
                                      "'ElementoNulo';\r\n}\r\n")},
        ScriptCase{"InnerText", scripts::getInnerTextScript(QStringLiteral("#a")),
                   QStringLiteral("// WebGadget_ElementGetinnerText()\r\nvar elementoZ = "
                                  "document.querySelector(\"#a\");\r\nif (elementoZ!=null) {\r\n   "
                                  "elementoZ.innerText;\r\n}\r\nelse {\r\n  'ElementoNulo';\r\n}\r\n")},
        ScriptCase{"Attribute", scripts::getAttributeScript(QStringLiteral("#a"), QStringLiteral("href")),
                   QStringLiteral("// WebGadget_ElementGetAttribute()\r\nvar elementoZ = "
                                  "document.querySelector(\"#a\");\r\nif (elementoZ!=null) {\r\n   "
                                  "elementoZ.getAttribute(\"href\");\r\n}\r\nelse {\r\n  'ElementoNulo';\r\n}\r\n")},
        ScriptCase{"ScrollBottom", scripts::scrollBottomScript(QStringLiteral("#a")),
                   QStringLiteral("// WebGadget_ElementScrollBottom()\r\nvar elementoZ = "
                                  "document.querySelector(\"#a\");\r\nif (elementoZ!=null) {\r\n   elementoZ.scrollTop "
                                  "= elementoZ.scrollHeight;\r\n}\r\nelse {\r\n  'ElementoNulo';\r\n}\r\n")},
        ScriptCase{"SetValorToId", scripts::setValorToIdScript(QStringLiteral("#a"), QStringLiteral("disabled")),
                   QStringLiteral("// WebGadget_SetValorToId()\r\nvar elementoZ = "
                                  "document.querySelector(\"#a\");\r\n\r\nelementoZ.removeAttribute('disabled');\r\n")},
        ScriptCase{"SetFocusByXPath", scripts::setFocusByXPathScript(QStringLiteral("//div[@id='minimap']")),
                   QStringLiteral("// WebGadget_SetFocusByXPath()\r\n") + XPathDiv +
                       QStringLiteral("if (elementoZ!=null)\r\n{\r\nelementoZ.click();\r\n}\r\nelse {\r\n  "
                                      "'ElementoNulo';\r\n}\r\n")},
        ScriptCase{"CountByClass", scripts::countScript(QStringLiteral("section-result")),
                   QStringLiteral("// WebGadget_ElementCount()\r\nif "
                                  "(document.getElementsByClassName(\"section-result\").length) {\r\n   "
                                  "document.getElementsByClassName(\"section-result\").length;\r\n}\r\nelse {\r\n  "
                                  "'ElementoNulo';\r\n}\r\n")},
        ScriptCase{
            "CountByXPath", scripts::countScript(QStringLiteral("(//div)[2]")),
            QStringLiteral("// WebGadget_ElementCount()\r\nvar elementZ = document.evaluate(\"(//div)[2]\", "
                           "document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, "
                           "null).singleNodeValue;\r\nif (elementZ.length) {\r\n   elementZ.length;\r\n}\r\nelse "
                           "{\r\n  'ElementoNulo';\r\n}\r\n")},
        ScriptCase{
            "ExistenceCssKindIgnoresHashRule",
            scripts::existenceScript(QStringLiteral("div.x"), QStringLiteral("css selector"), QStringLiteral("v")),
            QStringLiteral("// WebGadget_ElementGetID()\r\nvar v = document.querySelector(\"div.x\");\r\nif "
                           "(v!=null) {\r\n'OK_'+v;\r\n}\r\nelse {\r\n  'ElementoNulo';\r\n}\r\n")},
        ScriptCase{"ExistenceXPathKindOnHashLocator",
                   scripts::existenceScript(QStringLiteral("#id"), QStringLiteral("xpath"), QStringLiteral("v")),
                   QStringLiteral("// WebGadget_ElementGetID()\r\nvar v = document.evaluate(\"#id\", document, null, "
                                  "XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;\r\nif (v!=null) "
                                  "{\r\n'OK_'+v;\r\n}\r\nelse {\r\n  'ElementoNulo';\r\n}\r\n")},
        ScriptCase{
            "ExistenceOtherKindHasNoLocatingStatement",
            scripts::existenceScript(QStringLiteral("//a"), QStringLiteral("tag name"), QStringLiteral("elementoZ")),
            QStringLiteral("// WebGadget_ElementGetID()\r\nif (elementoZ!=null) {\r\n'OK_'+elementoZ;\r\n}\r\nelse "
                           "{\r\n  'ElementoNulo';\r\n}\r\n")}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// These scripts share one frame: comment, locating statement, null test, a single body line,
// closing brace, else, marker, closing brace. Only the first line and the body differ between
// operations, so those are compared in full.
TEST(ScriptText, StandardBodiesUseTheirOwnCommentLine)
{
    const QString locator = QStringLiteral("//h1");
    const struct
    {
        QString script;
        QString comment;
        QString body;
    } cases[] = {
        {scripts::getTextScript(locator), "// WebGadget_ElementGetText()", "   elementoZ.textContent;"},
        {scripts::removeScript(locator), "// WebGadget_ElementRemove()", "   elementoZ.remove();"},
        {scripts::scrollTopScript(locator), "// WebGadget_ElementScrollTop()", "   elementoZ.scrollTop = 1;"},
    };
    for (const auto& c : cases) {
        // Splitting at CR LF gives eight lines plus the empty string behind the last line end,
        // nine in total. The size is asserted, not just expected, because the indexes below would
        // run past the end of a shorter list.
        const QStringList lines = c.script.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 9) << c.script.toStdString();
        EXPECT_EQ(lines[0], c.comment);
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("var elementoZ = document.evaluate(\"//h1\"")));
        EXPECT_EQ(lines[3], c.body);
        EXPECT_EQ(lines[8], QString()); // every line ends with CR LF
    }
}

// The marker is deleted, not replaced by a blank. The single space in the result is the one that
// already stood after the b.
TEST(ScriptText, BlankMarkerRemovedEverywhere)
{
    EXPECT_EQ(scripts::withoutBlankMarkers(QStringLiteral("a[enblanco]b [enblanco][enblanco]c")),
              QStringLiteral("ab c"));
}

// A page driver that records the scripts and answers from a queue.
class RecordingDriver : public PageDriver
{
public:
    // The script is recorded before the queue is looked at, so it is counted even when no answer
    // is left. An empty queue answers with an empty string, which lets tests that do not care
    // about the answer skip filling it.
    QString executeScript(const QString& script) override
    {
        scripts.append(script);
        if (answers.empty())
            return {};
        const QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Notes the requested capacity but does not apply it: html is returned whole and untrimmed, so
    // trimming seen in a result was done by PageElements.
    QString pageHtml(int capacity) override
    {
        capacities.append(capacity);
        return html;
    }

    QStringList scripts;
    // Used from the front, one per script. Answers that an operation does not consume stay for the
    // next one.
    std::deque<QString> answers;
    QString html;
    QList<int> capacities;
};

// The page's answer to one operation and what the operation makes of it: texts for reads,
// whether the element was there for actions and the existence test, a number for counts.
struct MappingCase
{
    const char* name;
    // The raw text as the page would return it, with any surrounding blanks, since trimming is
    // part of what is tested.
    QString answer;
    std::function<QVariant(PageElements&)> operation;
    // Must hold the same type as the operation returns, for example a bool for actions and an int
    // for counts.
    QVariant expected;
};

class ResultMappingTest : public ::testing::TestWithParam<MappingCase>
{
};

// Queues one answer and requires that exactly one script was run, so an operation that retried or
// tried several kinds would fail even with the right result.
TEST_P(ResultMappingTest, MapsAnswer)
{
    RecordingDriver driver;
    driver.answers.push_back(GetParam().answer);
    // The page works through the driver, so the driver is declared first and outlives it. The wait
    // scale comes from the process environment and affects how long the operations really wait.
    PageElements page(driver, phv::ProgramEnvironment::fromProcess().waitScale);
    const QVariant result = GetParam().operation(page);
    EXPECT_EQ(result, GetParam().expected) << result.toString().toStdString();
    EXPECT_EQ(driver.scripts.size(), 1);
}

// Answers are trimmed before they are judged, so " ElementoNulo " still means missing. For an
// action only that marker means failure: a click with an empty answer counts as done. A count
// turns the marker into 0 and " 7 " into 7. The existence test needs something after its prefix,
// so "OK_[object HTMLDivElement] " is found and a bare "OK_" is not. find without a kind runs a
// single script, unlike exists without a kind.
INSTANTIATE_TEST_SUITE_P(
    Operations, ResultMappingTest,
    ::testing::Values(
        MappingCase{"TextFoundIsTrimmed", QStringLiteral("  Bar Pepe \n"),
                    [](PageElements& p) { return QVariant(p.text(QStringLiteral("//h1"))); },
                    QVariant(QStringLiteral("Bar Pepe"))},
        MappingCase{"TextMissingIsEmpty", QStringLiteral(" ElementoNulo "),
                    [](PageElements& p) { return QVariant(p.innerText(QStringLiteral("//h1"))); }, QVariant(QString())},
        MappingCase{
            "AttributeMissingElementIsEmpty", QStringLiteral("ElementoNulo"),
            [](PageElements& p) { return QVariant(p.attribute(QStringLiteral("//a"), QStringLiteral("href"))); },
            QVariant(QString())},
        MappingCase{
            "AttributeWithoutValueIsEmpty", QString(),
            [](PageElements& p) { return QVariant(p.attribute(QStringLiteral("//a"), QStringLiteral("href"))); },
            QVariant(QString())},
        MappingCase{"ClickFound", QString(),
                    [](PageElements& p) { return QVariant(p.click(QStringLiteral("//a"), 5)); }, QVariant(true)},
        MappingCase{"ClickMissing", QStringLiteral("ElementoNulo"),
                    [](PageElements& p) { return QVariant(p.click(QStringLiteral("//a"), 5)); }, QVariant(false)},
        MappingCase{"RemoveMissing", QStringLiteral("ElementoNulo"),
                    [](PageElements& p) { return QVariant(p.remove(QStringLiteral("//a"))); }, QVariant(false)},
        MappingCase{"ScrollBottomMissing", QStringLiteral(" ElementoNulo"),
                    [](PageElements& p) { return QVariant(p.scrollBottom(QStringLiteral("//a"), 5)); },
                    QVariant(false)},
        MappingCase{"ScriptClickMissing", QStringLiteral("ElementoNulo"),
                    [](PageElements& p) { return QVariant(p.scriptClick(QStringLiteral("//a"))); }, QVariant(false)},
        MappingCase{"CountNoneIsZero", QStringLiteral("ElementoNulo"),
                    [](PageElements& p) { return QVariant(p.count(QStringLiteral("hfpxzc"))); }, QVariant(0)},
        MappingCase{"CountIsTrimmed", QStringLiteral(" 7 "),
                    [](PageElements& p) { return QVariant(p.count(QStringLiteral("hfpxzc"))); }, QVariant(7)},
        MappingCase{
            "ExistenceFound", QStringLiteral("OK_[object HTMLDivElement] "),
            [](PageElements& p) { return QVariant(p.exists(QStringLiteral("//div"), QStringLiteral("xpath"))); },
            QVariant(true)},
        MappingCase{"ExistenceBarePrefixIsNotFound", QStringLiteral("OK_"),
                    [](PageElements& p) { return QVariant(p.find(QStringLiteral("//div"))); }, QVariant(false)}),
    [](const ::testing::TestParamInfo<MappingCase>& info) { return std::string(info.param.name); });

TEST(PageElements, ExistenceWithoutKindTriesEveryKindInOrderUntilFound)
{
    RecordingDriver driver;
    PageElements page(driver, phv::ProgramEnvironment::fromProcess().waitScale);
    // No answers are queued, so each attempt gets an empty string. That is not a hit, and exists
    // goes through all its kinds.
    EXPECT_FALSE(page.exists(QStringLiteral("//nothing")));
    ASSERT_EQ(driver.scripts.size(), 6);
    // The order is fixed: XPath first, then CSS. The locator is passed on as it is, so "//nothing"
    // is handed to querySelector too.
    EXPECT_TRUE(driver.scripts[0].contains(QStringLiteral("document.evaluate(\"//nothing\"")));
    EXPECT_TRUE(driver.scripts[1].contains(QStringLiteral("document.querySelector(\"//nothing\")")));
    // The remaining four kinds have no locating statement, so their scripts do not touch document
    // and only test the variable.
    for (int i = 2; i < 6; ++i)
        EXPECT_FALSE(driver.scripts[i].contains(QStringLiteral("document."))) << i;

    // Starts the count again, so the 2 below covers only the second call.
    driver.scripts.clear();
    // The first answer belongs to the XPath attempt, the second to the CSS attempt. The hit on the
    // second ends the search, and the other four scripts are not run.
    driver.answers = {QStringLiteral("ElementoNulo"), QStringLiteral("OK_[object HTMLElement]")};
    EXPECT_TRUE(page.exists(QStringLiteral("#x")));
    EXPECT_EQ(driver.scripts.size(), 2);
}

// The script is cleaned on the way in and the answer on the way out. Both markers disappear,
// leaving "var a = 42; a", and the answer loses its leading blanks and its CR LF.
TEST(PageElements, RunnerRemovesBlankMarkerAndTrims)
{
    RecordingDriver driver;
    driver.answers.push_back(QStringLiteral("  42\r\n"));
    PageElements page(driver, phv::ProgramEnvironment::fromProcess().waitScale);
    EXPECT_EQ(page.runScript(QStringLiteral("var a[enblanco] = 42;[enblanco] a"), 1), QStringLiteral("42"));
    ASSERT_EQ(driver.scripts.size(), 1);
    EXPECT_EQ(driver.scripts[0], QStringLiteral("var a = 42; a"));
}

// The returned text and the stored snapshot are both trimmed. The driver's html changes between
// the two reads, so a snapshot that was shared or overwritten would show up in the checks on
// Search and Detail.
TEST(PageElements, PageHtmlGoesIntoTheChosenSnapshot)
{
    RecordingDriver driver;
    PageElements page(driver, phv::ProgramEnvironment::fromProcess().waitScale);
    driver.html = QStringLiteral("  <html>first</html>\n");
    EXPECT_EQ(page.readPageHtml(Snapshot::Search), QStringLiteral("<html>first</html>"));
    driver.html = QStringLiteral("<html>second</html>");
    page.readPageHtml(Snapshot::Detail);
    EXPECT_EQ(page.snapshot(Snapshot::Search), QStringLiteral("<html>first</html>"));
    EXPECT_EQ(page.snapshot(Snapshot::Detail), QStringLiteral("<html>second</html>"));
    // value(0) gives 0 when the list is empty, so a read that never reached the driver fails the
    // comparison instead of running past the end.
    EXPECT_EQ(driver.capacities.value(0), 4096000);
}

// Every operation adds its own fixed waits (unscaled) and its script runs to the account; an
// existence test that tries several kinds pays for each script it ran.
TEST(PageElements, AccountsTheFixedWaitsOfEachOperation)
{
    RecordingDriver driver;
    PageElements page(driver, phv::ProgramEnvironment::fromProcess().waitScale);
    const struct
    {
        const char* name;
        std::function<void()> operation;
        // The waiting time the operation should add. A delay passed by the caller comes on top of
        // a fixed part: click with 15 adds 25 and scrollBottom with 200 adds 210, a fixed part of
        // 10 in both. The existence test adds 1 per script, so 6 when every kind is tried and 2
        // when the second one matches.
        double prescribedMs;
        // How many scripts the operation should run; 0 for plain waits, the page load wait and
        // reading the page.
        int scripts;
    } cases[] = {
        {"text", [&] { page.text(QStringLiteral("//h1")); }, 60, 1},
        {"attribute", [&] { page.attribute(QStringLiteral("//a"), QStringLiteral("href")); }, 60, 1},
        {"count", [&] { page.count(QStringLiteral("x")); }, 60, 1},
        {"click", [&] { page.click(QStringLiteral("//a"), 15); }, 25, 1},
        {"scroll", [&] { page.scrollBottom(QStringLiteral("//a"), 200); }, 210, 1},
        {"script click", [&] { page.scriptClick(QStringLiteral("//a")); }, 500, 1},
        {"remove attribute", [&] { page.removeAttribute(QStringLiteral("//a"), QStringLiteral("class")); }, 1000, 1},
        {"missing in every kind", [&] { page.exists(QStringLiteral("//none")); }, 6, 6},
        {"found by the second kind",
         [&] {
             // Queued inside the operation, so the cases before it still see an empty queue. Both
             // answers are used up by the exists call that follows, and the later cases start with
             // an empty queue again.
             driver.answers = {QStringLiteral("ElementoNulo"), QStringLiteral("OK_[object HTMLElement]")};
             page.exists(QStringLiteral("#x"));
         },
         2, 2},
        {"wait", [&] { page.wait(100); }, 100, 0},
        {"short wait", [&] { page.shortWait(20); }, 20, 0},
        {"page load", [&] { page.waitForPageLoad(12000); }, 0, 0},
        {"page read", [&] { page.readPageHtml(Snapshot::Search); }, 0, 0},
    };
    for (const auto& c : cases) {
        // All cases share one page whose totals keep growing, so each case is judged by the
        // difference between before and after.
        const double before = page.prescribedWaitMs();
        const int scriptsBefore = page.costs().scripts;
        c.operation();
        EXPECT_DOUBLE_EQ(page.prescribedWaitMs() - before, c.prescribedMs) << c.name;
        EXPECT_EQ(page.costs().scripts - scriptsBefore, c.scripts) << c.name;
    }
}

// The setup runs twice on purpose of counting: each switch must still appear exactly once, and the
// --lang=es that was there beforehand must be kept.
TEST(BrowserEnvironment, AddsEngineSwitchesOnceAndKeepsTheUsersOwn)
{
    // The variable belongs to the whole process, so its value is saved here and put back at the
    // end for the tests that follow.
    const QByteArray previousFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--lang=es");
    prepareEnvironment();
    prepareEnvironment();
    const QList<QByteArray> flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
    EXPECT_EQ(flags.count("--lang=es"), 1);
    EXPECT_EQ(flags.count("--disable-gpu"), 1);
    EXPECT_EQ(flags.count("--disable-background-networking"), 1);
    EXPECT_EQ(flags.count("--disable-component-update"), 1);
    // This switch is expected only when the process runs as root, that is with effective user id
    // 0; otherwise it must be absent.
    EXPECT_EQ(flags.count("--no-sandbox"), ::geteuid() == 0 ? 1 : 0);
    // Less memory per browser; no zygotes only where the sandbox is off (the engine needs them for it).
    EXPECT_EQ(flags.count("--enable-low-end-device-mode"), 1);
    // Read after prepareEnvironment, which has to leave it at 1 when running as root. Any value
    // other than empty or "0" counts as sandbox off, so --no-zygote is then expected once, and
    // otherwise not at all.
    const QByteArray sandboxOff = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    EXPECT_EQ(flags.count("--no-zygote"), !sandboxOff.isEmpty() && sandboxOff != "0" ? 1 : 0);
    if (::geteuid() == 0) {
        EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", previousFlags);
}

} // namespace
