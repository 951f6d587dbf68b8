/*
 * Tests for platform services: the PC time zone read from TZ, a close handler run on SIGTERM and
 * SIGINT, a guard that turns exceptions into message dialogs, and a probe for top-level window
 * titles on an X display. TzGuard restores TZ after the zone test changes it. pumpUntil runs the
 * event loop until a condition holds or a limit in milliseconds passes. The window probe is
 * checked offscreen and against an Xvfb server started by the test.
 */
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "common/pcclock.h"
#include "common/pump.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/exceptionguard.h"
#include "platform/core/pczone.h"
#include "platform/core/signalclose.h"
#include "platform/gui/x11probe.h"

namespace {
// Records TZ and whether it was set at all, so that the destructor can restore the value or remove
// the variable again.
struct TzGuard {
    QByteArray saved = qgetenv("TZ");
    bool had = qEnvironmentVariableIsSet("TZ");
    ~TzGuard()
    {
        if (had)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        // The C library keeps the zone it last read, so tzset makes it read TZ again once it is
        // restored.
        tzset();
    }
};
}  // namespace

// Standard offset (seconds west), summer time in the northern summer, or told as southern.
TEST(PcZone, StationZoneFromThePcsRules)
{
    TzGuard g;
    const ScopedPcClock clock(1721044800);  // 2024-07-15
    for (const char* row : {"Europe/Berlin -3600 1 0", "Europe/London 0 1 0", "Europe/Dublin 0 1 0",
                            "America/New_York 18000 1 0", "Australia/Sydney -36000 0 1", "Asia/Kolkata -19800 0 0",
                            "CET-1CEST,M3.5.0,M10.5.0/3 -3600 1 0", "EST5 18000 0 0"}) {
        // Only the zone name before the first space goes into TZ; the formatted result must equal
        // the whole row. For example, "Australia/Sydney -36000 0 1" expects a negative west offset
        // for a zone east of UTC, no summer time in July, and southern set.
        qputenv("TZ", QByteArray(row).split(' ')[0]);
        const auto [west, summer, southern] = platform::ReadPcZone();
        EXPECT_EQ(QString::asprintf("%s %d %d %d", qgetenv("TZ").data(), west, summer, southern).toStdString(), row);
    }
}

TEST(SignalClose, TermAndIntRunTheHandlerFromTheEventLoop)
{
    int calls = 0;
    ASSERT_TRUE(platform::InstallCloseOnSignal([&] { ++calls; }));
    ::raise(SIGTERM);
    // The handler only counts, so each raised signal must add exactly one call while the loop is
    // pumped.
    EXPECT_TRUE(pumpUntil([&] { return calls == 1; }, 3000));
    ::raise(SIGINT);
    EXPECT_TRUE(pumpUntil([&] { return calls == 2; }, 3000));
    // The handler's lambda captures the local calls by reference, so it is removed before the test
    // returns.
    platform::RemoveCloseOnSignal();
}

TEST(ExceptionGuard, ShowsTheMessageAndKeepsRunning)
{
    platform::DialogScript::begin();
    // Each failing call returns false and adds one shown dialog; the successful call on the next
    // lines adds none, which gives the count of two.
    EXPECT_FALSE(platform::Guarded([] { throw std::runtime_error("'x' is not a valid integer value"); }));
    EXPECT_FALSE(platform::Guarded([] { throw 42; }));
    EXPECT_TRUE(platform::Guarded([] {}));
    ASSERT_EQ(platform::DialogScript::shown().size(), 2u);
    EXPECT_EQ(platform::DialogScript::shown()[0].text, "'x' is not a valid integer value");
    // An exception that is not a std::exception still shows a dialog, with empty text.
    EXPECT_EQ(platform::DialogScript::shown()[1].text, "");
    int n = 0;
    // The comma operator raises n before the throw, so the count proves the body ran before the
    // exception.
    auto handler = platform::Guard([&] { ++n, throw std::logic_error("late"); });
    // The exception does not leave the handler; it ends as a dialog with the text "late".
    handler(true);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(platform::DialogScript::shown().back().text, "late");
    platform::DialogScript::end();
}

TEST(X11Probe, FalseWithoutX11)
{
    // The tests run offscreen.
    EXPECT_FALSE(platform::TopLevelWindowTitled("Projektverwaltung"));
    // A display that cannot be reached gives false.
    EXPECT_FALSE(platform::TopLevelWindowTitledOnDisplay(":9999", "Projektverwaltung"));
}

TEST(X11Probe, FindsAWindowByTitleOnARealDisplay)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1: the server picks a free display and prints its number. -noreset: the
    // probe disconnects as the last client, and a resetting server refuses the next connect.
    server.start(xvfb, {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "320x200x24"});
    ASSERT_TRUE(server.waitForStarted(5000));
    QByteArray number;
    // Output is gathered until a newline arrives or the server stops, so a server that exits early
    // leaves the number empty.
    const auto read = [&] {
        number += server.readAllStandardOutput();
        return number.contains('\n') || server.state() == QProcess::NotRunning;
    };
    ASSERT_TRUE(pumpUntil(read, 10000));
    const QByteArray display = ":" + number.trimmed();

    // The new server has no window yet.
    EXPECT_FALSE(platform::TopLevelWindowTitledOnDisplay(display, "Projektverwaltung"));
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const char title[] = "Projektverwaltung";
    // The length leaves out the terminating zero of the title.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
    xcb_flush(c);
    // The reply needs a round trip, so the server has handled the window and its name before the
    // probe connects on its own.
    xcb_get_input_focus_reply_t* sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    free(sync);
    EXPECT_TRUE(platform::TopLevelWindowTitledOnDisplay(display, "Projektverwaltung"));
    // A prefix of the title does not match.
    EXPECT_FALSE(platform::TopLevelWindowTitledOnDisplay(display, "Projekt"));
    xcb_disconnect(c);
    server.terminate();
    server.waitForFinished(5000);
}
