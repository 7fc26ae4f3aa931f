// Which keyword lines a continued run searches, from the keyword text and position the project
// kept and the keywords it is given now.
#include "search/SearchedKeywords.h"

#include <gtest/gtest.h>

using phv::search::keywordLinesOf;
using phv::search::planContinuedKeywords;

namespace {

// `position` is the index in `kept` of the line the earlier run had reached, so the lines before
// it are done. `searched` has one flag for each line of `now`, and `resumeLine` is an index into
// `now`, or -1 when there is no line to resume.
struct Case
{
    const char* name;
    QString kept;
    int position;
    QString now;
    QVector<bool> searched;
    int resumeLine;
};

} // namespace

TEST(ContinuedKeywords, SearchedLinesArePassedOverByTextAndTheCutShortOneResumes)
{
    const Case cases[] = {
        {"unchanged, stopped in the second", "tapas\nvinos\nbar", 1, "tapas\nvinos\nbar", {true, false, false}, 1},
        {"finished, a keyword added", "pizza", 1, "pizza\nbar", {true, false}, -1},
        {"finished, a keyword put first", "pizza", 1, "bar\npizza", {false, true}, -1},
        {"stopped, a keyword put before it", "tapas\nvinos", 1, "bar\ntapas\nvinos", {false, true, false}, 2},
        {"the cut-short keyword removed", "tapas\nvinos", 1, "tapas\nbar", {true, false}, -1},
        {"a keyword given twice is searched twice", "tapas", 1, "tapas\ntapas", {true, false}, -1},
        {"blanks around a line", "tapas ", 1, " tapas\nvinos", {true, false}, -1},
        {"no text kept: the lines as they stand", "", 1, "tapas\nvinos", {true, false}, 1},
        {"a position past the text", "tapas", 7, "tapas\nvinos", {true, false}, -1},
        {"a negative position", "tapas", -3, "tapas", {false}, 0},
    };
    for (const Case& c : cases) {
        const QStringList kept = c.kept.isEmpty() ? QStringList() : keywordLinesOf(c.kept);
        const auto plan = planContinuedKeywords(kept, c.position, keywordLinesOf(c.now));
        EXPECT_EQ(plan.searched, c.searched) << c.name;
        EXPECT_EQ(plan.resumeLine, c.resumeLine) << c.name;
    }
}
