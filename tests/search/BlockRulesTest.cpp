// The block answer's rules without a browser: the recognisers' table as endpoints.json
// configures it, the back-off's pauses and its stop, the set-aside list's file.
#include "common/BlockRecognisers.h"
#include "common/Endpoints.h"
#include "common/ProgramEnvironment.h"
#include "core/Wait.h"
#include "search/BlockPolicy.h"
#include "search/SetAsideSearches.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace phv::search;
using namespace phv::block;

namespace {

// True only when the file opened and took every byte, so a short write fails the calling test at
// once. The file is closed when the local QFile goes out of scope.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Builds a page answer from plain values and runs the recognisers on it, with no browser. The
// table is made anew from the given endpoints on each call, so a changed configuration takes
// effect directly. The two callbacks refer to this function's parameters, so the page must not
// outlive the call.
std::optional<BlockKind> recognise(const Endpoints& endpoints, int status, const QString& address,
                                   const QStringList& elements, const QString& text)
{
    PageAnswer page;
    page.httpStatus = status;
    page.address = address;
    // An element counts as present only if its XPath is listed letter for letter; nothing is
    // evaluated.
    page.hasElement = [&](const QString& xpath) { return elements.contains(xpath); };
    page.shownText = [&] { return text; };
    return recogniseBlock(blockRecognisers(endpoints), page);
}

// A view that keeps what the back-off shows.
class NoteView : public phv::RunView
{
public:
    void setStatusLine1(const QString& text) override { statusLines.append(text); }
    void searchBlocked(const QString& search, const QString& answer, const QDateTime& nextTry) override
    {
        // Search and answer are joined into one string, so a single comparison checks both.
        blocked.append(search + QStringLiteral(" | ") + answer);
        // The parameter hides the member of the same name, hence this->.
        this->nextTry = nextTry;
    }
    QStringList statusLines, blocked;
    QDateTime nextTry;
};

} // namespace

TEST(BlockRules, TheTableRecognisesEachAnswerAndEndpointsJsonChangesIt)
{
    const Endpoints builtIn = Endpoints::defaults();
    const QString results = QStringLiteral("http://127.0.0.1:1/maps?hl=es&q=tapas");
    const QString captchaForm = QStringLiteral("//form[@id='captcha-form']");
    // The first two cases give an HTTP error status. The others pass 0, which leaves the address,
    // the elements or the shown text to decide. The last case has /sorry/ in the query while its
    // path is /maps, so a search of the whole address would wrongly report a block.
    const struct
    {
        const char* name;
        int status;
        QString address;
        QStringList elements;
        QString text;
        std::optional<BlockKind> expected;
    } cases[] = {
        {"429 document", 429, results, {}, QStringLiteral("Too Many Requests"), BlockKind::Http429},
        {"another error status", 503, results, {}, QString(), std::nullopt},
        {"redirect to the robot check",
         0,
         QStringLiteral("http://127.0.0.1:1/sorry/index?continue=x"),
         {},
         {},
         BlockKind::RobotCheckRedirect},
        {"robot check with 200", 0, results, {captchaForm}, {}, BlockKind::RobotCheckPage},
        {"unusual traffic text",
         0,
         results,
         {},
         QStringLiteral("Our systems have detected UNUSUAL TRAFFIC FROM YOUR COMPUTER NETWORK."),
         BlockKind::RobotCheckPage},
        {"a result page", 0, results, {}, QStringLiteral("Casa Lucio 4,5 (7) Restaurante"), std::nullopt},
        {"the path only in the query", 0, QStringLiteral("http://127.0.0.1:1/maps?q=/sorry/"), {}, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recognise(builtIn, c.status, c.address, c.elements, c.text), c.expected) << c.name;

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/endpoints.json");
    // Each key takes a different form: a list with one entry, an empty list, and a bare string in
    // place of a list, which must load without a problem.
    ASSERT_TRUE(writeText(path, R"({"blockPaths":["/captcha/"],"blockXPaths":[],"blockTexts":"zu viele Anfragen"})"));
    QStringList problems;
    const Endpoints changed = Endpoints::load(path, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(' ').toStdString();
    EXPECT_EQ(recognise(changed, 0, QStringLiteral("http://h/captcha/x"), {}, {}), BlockKind::RobotCheckRedirect);
    // The configured paths replace the built-in ones and are not added to them, so /sorry/ no
    // longer counts.
    EXPECT_EQ(recognise(changed, 0, QStringLiteral("http://h/sorry/x"), {}, {}), std::nullopt);
    EXPECT_EQ(recognise(changed, 0, results, {captchaForm}, {}), std::nullopt) << "an empty list turns it off";
    // The page has a capital Z and the configured text a small one: letter case must not matter.
    EXPECT_EQ(recognise(changed, 0, results, {}, QStringLiteral("Zu viele Anfragen")), BlockKind::RobotCheckPage);
    EXPECT_EQ(recognise(changed, 429, results, {}, {}), BlockKind::Http429) << "the status is built in";

    // Valid JSON with wrong types: a number inside a list, and an object where texts belong. Each
    // key gives one problem and keeps its built-in value.
    ASSERT_TRUE(writeText(path, R"({"blockPaths":[1],"blockTexts":{"a":"b"}})"));
    problems.clear();
    const Endpoints wrong = Endpoints::load(path, &problems);
    EXPECT_EQ(problems.size(), 2) << problems.join(" | ").toStdString();
    EXPECT_EQ(wrong.blockPaths, builtIn.blockPaths);
    EXPECT_EQ(wrong.blockTexts, builtIn.blockTexts);
}

TEST(BlockRules, BackOffGrowsThenWaitsEveryHalfHourAndStopsAtOnce)
{
    const double minute = 60.0 * 1000.0;
    // Indexed by attempt, in minutes. From attempt 1 the pause doubles: 1, 2, 4, 8, 16. Attempt 6
    // would give 32 and is held at 30, as are the later ones; attempt 0 waits one minute like
    // attempt 1.
    const double expected[] = {1, 1, 2, 4, 8, 16, 30, 30, 30};
    for (int attempt = 0; attempt <= 8; ++attempt)
        EXPECT_EQ(backoffPauseMs(attempt), expected[attempt] * minute) << attempt;

    // Ten minutes whatever the wait scale: only the stop request can end it.
    bool stop = false;
    // A single-shot timer fires only while events are processed, so the wait has to keep the event
    // loop running for the stop to arrive.
    QTimer::singleShot(100, [&stop] { stop = true; });
    BlockEvent event;
    event.search = QStringLiteral("tapas -> Madrid");
    event.kind = BlockKind::RobotCheckRedirect;
    event.url = QStringLiteral("http://127.0.0.1:1/sorry/index");
    event.attempt = 4;
    event.stopRequested = [&stop] { return stop; };
    event.waitScale = phv::ProgramEnvironment::fromProcess().waitScale;
    NoteView view;
    const QDateTime before = QDateTime::currentDateTime();
    // Dividing by the scale cancels the scaling of the wait: at 0.5, twenty minutes are passed in
    // and ten remain. The lower bound of 1e-6 prevents a division by zero.
    EXPECT_EQ(waitOutBlock(event, view, 10 * minute / std::max(event.waitScale, 1e-6)), BlockPolicy::Action::Stop);
    ASSERT_EQ(view.blocked.size(), 1);
    EXPECT_EQ(view.blocked.first(), QStringLiteral("tapas -> Madrid | redirect to the robot check"));
    // The announced time must lie ten minutes ahead, with one second of tolerance.
    EXPECT_GE(before.msecsTo(view.nextTry), qint64(10 * minute) - 1000);
    ASSERT_FALSE(view.statusLines.isEmpty());
    EXPECT_TRUE(view.statusLines.first().contains(QStringLiteral("refusing this address")));
    EXPECT_TRUE(view.statusLines.first().contains(view.nextTry.toString(QStringLiteral("HH:mm:ss"))));

    // The event's callback reads this variable by reference, so resetting it withdraws the stop
    // request. With no pause left to wait, the answer is then Retry.
    stop = false;
    EXPECT_EQ(waitOutBlock(event, view, 0), BlockPolicy::Action::Retry);
}

TEST(BlockRules, SetAsideListRoundTripAndRemoval)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // A folder without the file reads as an empty list.
    EXPECT_TRUE(readSetAsideSearches(folder).isEmpty());
    SetAsideSearch first{0,
                         QStringLiteral("tapas"),
                         1,
                         QStringLiteral("tapas -> Sevilla"),
                         QStringLiteral("http://h/maps?q=tapas"),
                         QStringLiteral("Fixture Maps"),
                         QStringLiteral("/x.html")};
    // The last three fields stay empty, so the round trip also covers an entry without them.
    SetAsideSearch second{2, QStringLiteral("vinos"), 0, QStringLiteral("vinos -> Madrid"), {}, {}, {}};
    ASSERT_TRUE(writeSetAsideSearches(folder, {first, second}));
    const QVector<SetAsideSearch> read = readSetAsideSearches(folder);
    ASSERT_EQ(read.size(), 2);
    EXPECT_TRUE(read.at(0).sameSearch(first));
    EXPECT_EQ(read.at(0).title, first.title);
    EXPECT_EQ(read.at(0).pageCopy, first.pageCopy);
    EXPECT_TRUE(read.at(1).sameSearch(second));

    ASSERT_TRUE(writeText(setAsideFilePath(folder), "{broken"));
    QString error;
    // Unreadable content gives an empty list as well; only the error text tells it from a missing
    // file.
    EXPECT_TRUE(readSetAsideSearches(folder, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    // Writing an empty list removes the file, here even though its present content is broken.
    ASSERT_TRUE(writeSetAsideSearches(folder, {}));
    EXPECT_FALSE(QFile::exists(setAsideFilePath(folder)));
}
