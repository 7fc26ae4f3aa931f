#include "search/SearchedKeywords.h"

#include <QRegularExpression>

#include <algorithm>

namespace phv::search {

QStringList keywordLinesOf(const QString& keywordText)
{
    return keywordText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

KeywordPlan planContinuedKeywords(const QStringList& keptLines, int keptPosition, const QStringList& lines)
{
    const QStringList& kept = keptLines.isEmpty() ? lines : keptLines;
    const int done = std::clamp(keptPosition, 0, int(kept.size()));
    // Each line searched before stands for one line of the continued run, so a keyword given
    // twice is still searched as often as it is given.
    QStringList searchedBefore;
    for (int k = 0; k < done; ++k)
        searchedBefore << kept.at(k).trimmed();
    const QString cutShort = done < kept.size() ? kept.at(done).trimmed() : QString();
    bool cutShortPending = done < kept.size();

    KeywordPlan plan;
    plan.searched.fill(false, lines.size());
    for (int k = 0; k < lines.size(); ++k) {
        const QString line = lines.at(k).trimmed();
        const int before = int(searchedBefore.indexOf(line));
        if (before >= 0) {
            searchedBefore.removeAt(before);
            plan.searched[k] = true;
        } else if (cutShortPending && line == cutShort) {
            cutShortPending = false;
            plan.resumeLine = k;
        }
    }
    return plan;
}

} // namespace phv::search
