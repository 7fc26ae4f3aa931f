/*
 * Estimates a run's remaining time from its own pace and words it for display; without an
 * estimate, the text shows just the search counts.
 */
#include "core/RunProgress.h"

#include "common/LanguageTable.h"
#include "common/MessageIds.h"

#include <algorithm>
#include <cmath>

namespace phv {

std::optional<qint64> timeLeftMs(const RunProgress& progress)
{
    // Searches finished before this run took none of its elapsed time, so they are left out of the
    // pace.
    const int madeNow = progress.done - progress.doneBefore;
    const int left = progress.total - progress.done;
    if (madeNow <= 0 || left <= 0)
        return std::nullopt;
    // Example: 10 done before, 40 of 100 done now, 60000 ms elapsed: 60000 / 30 * 60 = 120000 ms,
    // shown as 2 minutes.
    return qint64(std::llround(double(progress.elapsedMs) / madeNow * left));
}

QString timeLeftText(const LanguageTable& language, const RunProgress& progress)
{
    const auto left = timeLeftMs(progress);
    if (!left)
        return {};
    // Whole minutes, and never "0 min" while searches remain.
    const qint64 minutes = std::max<qint64>(1, std::llround(double(*left) / 60000.0));
    return language.message(msg::ProgressTimeLeft).arg(minutes);
}

QString progressText(const LanguageTable& language, const RunProgress& progress)
{
    const QString searches = language.message(msg::ProgressSearches).arg(progress.done).arg(progress.total);
    const QString left = timeLeftText(language, progress);
    return left.isEmpty() ? searches : searches + QStringLiteral(", ") + left;
}

} // namespace phv
