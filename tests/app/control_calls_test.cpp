// The control interface's methods as the bus delivers them, called as fast as a program
// on the session bus may: a burst of ApplyPrefs is applied once, and ShowPanel and
// ShowStrips run a few times a second at most, the calls in between being one.

#include <functional>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "app/shell/control_service.h"

using glimfen::ControlService;

TEST(ControlCalls, ABurstOfApplyPrefsIsAppliedOncePerTurn)
{
    ControlService control;
    int applied = 0;
    control.onApplyPrefs = [&applied] { ++applied; };
    for (int i = 0; i < 1000; ++i)
        control.ApplyPrefs();
    EXPECT_EQ(applied, 0) << "applied when the event loop next turns";
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, 1);
    control.ApplyPrefs();
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, 2) << "a later call is applied too";
}

TEST(ControlCalls, ShowCallsAreSpacedOut)
{
    using Method = void (ControlService::*)();
    struct Row {
        const char* name;
        Method call;
        std::function<void()> ControlService::*handler;
    };
    for (const Row& row : {Row{"ShowPanel", &ControlService::ShowPanel, &ControlService::onShowPanel},
                           Row{"ShowStrips", &ControlService::ShowStrips, &ControlService::onShowStrips}}) {
        SCOPED_TRACE(row.name);
        ControlService control;
        int shown = 0;
        control.*row.handler = [&shown] { ++shown; };
        (control.*row.call)();
        EXPECT_EQ(shown, 1) << "the first call runs at once";
        for (int i = 0; i < 500; ++i)
            (control.*row.call)();
        EXPECT_EQ(shown, 1) << "the calls right after it wait";
        // The spacing's end runs the waiting calls as one; then nothing waits.
        QTest::qWait(4 * ControlService::showSpacingMs);
        EXPECT_EQ(shown, 2);
        (control.*row.call)();
        EXPECT_EQ(shown, 3) << "a call after a quiet moment runs at once";
    }
}
