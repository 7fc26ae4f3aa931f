// The run's control: every stop request goes through it, and the settings' Cancelado follows
// it, so the settings file records a stop as it always did.

#include "core/AppContext.h"
#include "core/RunControl.h"
#include "common/RecordJson.h"

#include <gtest/gtest.h>

#include <csignal>

using phv::RunControl;
using phv::StopReason;

namespace {

volatile std::sig_atomic_t g_flag = 0;

extern "C" void setFlag(int)
{
    g_flag = 1;
}

} // namespace

TEST(RunControl, EveryStopReasonStopsTheRunAndKeepsCanceladoInStep)
{
    for (const StopReason reason : {StopReason::UserCancel, StopReason::Signal, StopReason::LeaseLost,
                                    StopReason::RestartRequest, StopReason::Block}) {
        SCOPED_TRACE(static_cast<int>(reason));
        STRconfig config;
        RunControl control(config);
        EXPECT_FALSE(control.stopRequested());
        EXPECT_EQ(config.Cancelado, 0);

        control.requestStop(reason);
        EXPECT_TRUE(control.stopRequested());
        EXPECT_EQ(control.reason(), reason);
        EXPECT_EQ(config.Cancelado, 1);
        EXPECT_TRUE(control.stopPredicate()());

        // A later request does not hide why the run stopped first.
        control.requestStop(reason == StopReason::Block ? StopReason::UserCancel : StopReason::Block);
        EXPECT_EQ(control.reason(), reason);

        // The next run starts with no stop pending.
        control.runStarting();
        EXPECT_FALSE(control.stopRequested());
        EXPECT_EQ(control.reason(), StopReason::None);
        EXPECT_EQ(config.Cancelado, 0);
    }
}

namespace {
int savedCancelado(const STRconfig& config)
{
    STRconfig read;
    read.Cancelado = -1;
    EXPECT_TRUE(phv::recordFromJson(phv::recordToJson(config), read));
    return read.Cancelado;
}
} // namespace

TEST(RunControl, ACancelledRunIsSavedWithCanceladoAndAStartClearsIt)
{
    AppContext context;
    context.config.Cancelado = 1; // as a saved settings file may hold it
    context.run.runStarting();
    EXPECT_EQ(savedCancelado(context.config), 0);
    context.run.requestStop(StopReason::UserCancel);
    EXPECT_EQ(savedCancelado(context.config), 1);

    // A copy of the context answers for its own settings, not for the original's.
    AppContext copy(context);
    copy.run.runStarting();
    EXPECT_EQ(copy.config.Cancelado, 0);
    EXPECT_EQ(context.config.Cancelado, 1);
    EXPECT_TRUE(context.run.stopRequested());
}

TEST(RunControl, ASignalFlagIsSeenAtTheNextQuestionAndOutlivesARunStart)
{
    STRconfig config;
    RunControl control(config);
    g_flag = 0;
    control.watchSignalFlag(&g_flag);
    const auto previous = std::signal(SIGUSR1, setFlag);
    ASSERT_NE(previous, SIG_ERR);

    control.runStarting();
    EXPECT_FALSE(control.stopRequested());
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    EXPECT_EQ(config.Cancelado, 0); // the handler wrote only its flag
    EXPECT_TRUE(control.stopRequested());
    EXPECT_EQ(control.reason(), StopReason::Signal);
    EXPECT_EQ(config.Cancelado, 1);

    // A signal ends the process, not one run: a restarted run stops at once too.
    control.runStarting();
    EXPECT_TRUE(control.stopRequested());
    EXPECT_EQ(control.reason(), StopReason::Signal);
    std::signal(SIGUSR1, previous);

    // A signal that came after the run's last question is still recorded when the watch ends.
    STRconfig late;
    RunControl lateControl(late);
    g_flag = 0;
    lateControl.watchSignalFlag(&g_flag);
    g_flag = 1;
    lateControl.watchSignalFlag(nullptr);
    EXPECT_EQ(late.Cancelado, 1);
    g_flag = 0;
    lateControl.runStarting();
    EXPECT_FALSE(lateControl.stopRequested());
    EXPECT_EQ(late.Cancelado, 0);
}
