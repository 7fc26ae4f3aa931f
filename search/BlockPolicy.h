#pragma once
// What a run does when the map site refuses a search (a block answer instead of results).
// The run recognises the block (common/BlockRecognisers.h), counts nothing for the search and asks
// its policy; the default policy backs off with growing pauses before the same search is
// made again. Other policies (proxy rotation) may switch the browsing session or end the run.

#include "common/BlockRecognisers.h"
#include "core/RunView.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace phv::search {

using block::BlockKind;

// A short English description of the answer ("HTTP 429", "redirect to the robot check", ...).
QString blockKindText(BlockKind kind);

struct BlockEvent
{
    QString search; // the keyword + locality text shown to the user
    BlockKind kind = BlockKind::Http429;
    QString url;     // the address the browser ended on
    int attempt = 1; // 1 for the first block of this search
    // The run's stop request (Stop/Cancel); a waiting policy ends its wait when it holds.
    // Empty: nothing can stop the wait.
    std::function<bool()> stopRequested;
    // The program's wait scale, applied to a waiting policy's pauses.
    double waitScale = 1.0;
};

// Decides what a run does when the site refuses a search. The run calls it with the search
// not counted; the policy may wait (responsively, ending early on the stop request) or switch
// the browsing session.
class BlockPolicy
{
public:
    enum class Action {
        Retry,  // make the same search again now
        EndRun, // end this run as RunOutcome::Blocked, search not counted, position kept
        Stop    // the user stopped during the wait
    };
    virtual ~BlockPolicy() = default;
    virtual Action onBlocked(const BlockEvent& event, RunView& view) = 0;
};

// The default: back-off with growing pauses 1, 2, 4, 8, 16 minutes, then every 30 minutes, with
// jitter (scaled by the event's wait scale), shown on the status line / batch output / trace.
std::unique_ptr<BlockPolicy> makeBackoffPolicy();

// The pause before try `attempt` + 1 in unscaled milliseconds, without jitter: 1, 2, 4, 8, 16
// minutes for attempts 1 to 5, then 30 minutes.
double backoffPauseMs(int attempt);

// The back-off step on its own, for policies that fall back on it (every proxy blocked): tells
// the view, the status line and the trace that the site refuses this address and when the next
// try is, then waits `pauseMs` (unscaled; times the event's wait scale) unless stopped.
// Returns Retry after the pause, Stop when the stop request ended it.
BlockPolicy::Action waitOutBlock(const BlockEvent& event, RunView& view, double pauseMs);

} // namespace phv::search
