// The settings step at a run's start: what it writes into the user's settings and the
// snapshot the run keeps.

#include "core/RunView.h"
#include "common/Records.h"
#include "search/SearchRun.h"

#include <gtest/gtest.h>

namespace {

// A window whose e-mail box is ticked: taking its options in sets `email`.
class TickedEmailView : public phv::RunView
{
public:
    explicit TickedEmailView(STRconfig& config) : m_config(config) {}
    void takeOptionsIntoSettings() override
    {
        ++taken;
        m_config.email = 1;
    }
    int taken = 0;

private:
    STRconfig& m_config;
};

} // namespace

TEST(RunOptions, OneStepAtTheStartWritesTheRunSettingsAndKeepsTheSnapshot)
{
    struct Case
    {
        const char* name;
        bool newRun;
        int32_t limit;
        bool openingHoursOnly; // a field of the list, not of the place's own page
        int32_t expectedLimit;
        bool expectedDeepRip;
        bool expectedEmail;
    };
    const Case cases[] = {
        {"new run takes the window's options", true, 50, true, 50, true, true},
        {"continued run keeps the settings", false, 50, true, 50, false, false},
        {"limit below range", false, -1, true, 0, false, false},
        {"limit at the top", false, 20000, true, 20000, false, false},
        {"limit above range", false, 20001, true, 0, false, false},
        {"a place-page field makes a deep run", false, 0, false, 0, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        STRconfig config;
        config.modo = 1;
        config.LimiteFichasXLocalidad = test.limit;
        config.horario = 1;
        config.DeepRip = 1; // whatever was saved is recomputed
        if (!test.openingHoursOnly)
            config.telefono = 1;
        TickedEmailView view(config);

        const phv::search::RunOptions options = phv::search::takeRunOptions(config, view, test.newRun);
        EXPECT_EQ(view.taken, test.newRun ? 1 : 0);
        EXPECT_EQ(config.modo, 2);
        EXPECT_EQ(config.LimiteFichasXLocalidad, test.expectedLimit);
        EXPECT_EQ(config.DeepRip, test.expectedDeepRip ? 1 : 0);
        EXPECT_EQ(options.limitPerLocality, test.expectedLimit);
        EXPECT_EQ(options.deepRip, test.expectedDeepRip);
        EXPECT_EQ(options.email, test.expectedEmail);
    }
}
