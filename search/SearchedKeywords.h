#pragma once
// Which keyword lines a continued run still has to search. The project keeps the keyword text
// of its last run and the position reached in it: the lines before the position's keyword were
// searched to their end, the position's keyword was cut short at its locality, page and place,
// and a finished run's position lies past its last line. The keywords given to the continued
// run may differ (a keyword added, lines moved): a line is matched by its text, so what was
// searched is not searched again and a new line is searched whole.

#include <QString>
#include <QStringList>
#include <QVector>

namespace phv::search {

struct KeywordPlan
{
    QVector<bool> searched; // per keyword line of the continued run: all its searches were made
    int resumeLine = -1;    // the line that goes on at the saved locality, page and place
};

// `keptLines` empty: the project kept no keyword text, the lines are taken as they stand.
KeywordPlan planContinuedKeywords(const QStringList& keptLines, int keptPosition, const QStringList& lines);

// The keyword text split into its lines, as the run searches them.
QStringList keywordLinesOf(const QString& keywordText);

} // namespace phv::search
