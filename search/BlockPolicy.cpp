#include "search/BlockPolicy.h"

#include "core/Trace.h"
#include "core/Wait.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>

namespace phv::search {

namespace {

constexpr double MinuteMs = 60.0 * 1000.0;
// Up to this share of the pause is added or taken off, so that browsers blocked together do
// not all come back at the same moment.
constexpr double JitterShare = 0.15;
// How often the status line's "next try" text is refreshed during a pause (real time).
constexpr int RefreshMs = 1000;

class BackoffPolicy final : public BlockPolicy
{
public:
    Action onBlocked(const BlockEvent& event, RunView& view) override
    {
        // generateDouble lies in [0, 1), so the factor runs from 0.85 to just under 1.15: a
        // 4-minute pause becomes about 3.4 to 4.6 minutes.
        const double jitter = 1.0 + JitterShare * (2.0 * QRandomGenerator::global()->generateDouble() - 1.0);
        return waitOutBlock(event, view, backoffPauseMs(event.attempt) * jitter);
    }
};

QString clockText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QString blockKindText(BlockKind kind)
{
    switch (kind) {
    case BlockKind::Http429:
        return QStringLiteral("HTTP 429, too many requests");
    case BlockKind::RobotCheckRedirect:
        return QStringLiteral("redirect to the robot check");
    case BlockKind::RobotCheckPage:
        return QStringLiteral("robot check page");
    }
    return {};
}

double backoffPauseMs(int attempt)
{
    // Treating lower numbers as the first attempt also keeps the shift count below from going
    // negative.
    if (attempt < 1)
        attempt = 1;
    if (attempt > 5)
        return 30.0 * MinuteMs;
    // Doubles with each attempt: attempt 4 gives 1 << 3 = 8 minutes.
    return double(1 << (attempt - 1)) * MinuteMs;
}

std::unique_ptr<BlockPolicy> makeBackoffPolicy()
{
    return std::make_unique<BackoffPolicy>();
}

BlockPolicy::Action waitOutBlock(const BlockEvent& event, RunView& view, double pauseMs)
{
    const double realMs = std::max(0.0, pauseMs * event.waitScale);
    const QDateTime nextTry = QDateTime::currentDateTime().addMSecs(qint64(realMs));
    const QString head = QStringLiteral("The site is refusing this address (") + blockKindText(event.kind) +
                         QStringLiteral(") for '") + event.search + QStringLiteral("'");
    const QString next = QStringLiteral("next try at ") + clockText(nextTry);
    phv::trace::line(QStringLiteral("BLOQUEO: ") + head + QStringLiteral(", attempt ") +
                         QString::number(event.attempt) + QStringLiteral(", ") + event.url + QStringLiteral("; ") +
                         next,
                     2);
    view.searchBlocked(event.search, blockKindText(event.kind), nextTry);
    view.setStatusLine1(head + QStringLiteral("; ") + next);

    QElapsedTimer timer;
    timer.start();
    qint64 shownAt = 0;
    while (timer.elapsed() < qint64(realMs)) {
        if (event.stopRequested && event.stopRequested()) {
            phv::trace::line(QStringLiteral("BLOQUEO: stopped during the pause"), 2);
            return BlockPolicy::Action::Stop;
        }
        responsiveWaitUnscaled(std::min<double>(50.0, realMs - double(timer.elapsed())));
        if (timer.elapsed() - shownAt >= RefreshMs) {
            shownAt = timer.elapsed();
            const qint64 left = std::max<qint64>(0, (qint64(realMs) - timer.elapsed() + 999) / 1000);
            view.setStatusLine1(head + QStringLiteral("; ") + next + QStringLiteral(" (in ") + QString::number(left) +
                                QStringLiteral(" s)"));
        }
    }
    if (event.stopRequested && event.stopRequested())
        return BlockPolicy::Action::Stop;
    phv::trace::line(QStringLiteral("BLOQUEO: trying '") + event.search + QStringLiteral("' again"), 2);
    return BlockPolicy::Action::Retry;
}

} // namespace phv::search
