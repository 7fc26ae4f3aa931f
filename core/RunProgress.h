#pragma once
// How far a run is: the searches done of the run's total and the time left, judged from the
// run's own pace (the time its searches took so far), never from a guess made beforehand.

#include <QString>

#include <optional>

class LanguageTable;

namespace phv {

struct RunProgress
{
    int done = 0;         // searches made, counting those made before this run (doneBefore)
    int total = 0;        // searches of the run, those made before it included
    int doneBefore = 0;   // made by an earlier run: they say nothing of this run's pace
    qint64 elapsedMs = 0; // since this run began
};

// None until this run has made a search, or when nothing is left.
std::optional<qint64> timeLeftMs(const RunProgress& progress);

// "search 3 of 12, about 25 min left" (the time left once it is known).
QString progressText(const LanguageTable& language, const RunProgress& progress);
// "about 25 min left", or empty while it is not known.
QString timeLeftText(const LanguageTable& language, const RunProgress& progress);

} // namespace phv
