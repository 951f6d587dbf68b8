/*
 * Tests the serial port component against a pseudo-terminal exported as COM42, and a second one as
 * COM43 where needed. The checks cover opening the line raw at 8N1, delivering input through
 * available-data events on the user-interface thread, and moving output through the ring. They
 * also cover mapping open failures to exceptions, the order of user notices, closes started inside
 * handlers or while the dispatcher is busy, string waits, flow limits, tracing and leaks.
 * PortFixture owns the pty and the port, and collect installs a handler that appends each
 * announced block to got. Tests drive the Qt event loop with pumpUntil and pumpFor, since deferred
 * closes and notices complete only while that loop runs.
 */
#include "comms/core/appexceptionhook.h"
#include "comms/core/errorcodes.h"
#include "comms/serial/portprompt.h"
#include "comms/serial/tapdcomport.h"
#include "comms/serial/tapdwin32dispatcher.h"
#include "common/procstats.h"
#include "common/pump.h"
#include "peers/ptypair.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>

namespace {

// Byte i is (i*13+seed) mod 256, so seed 1 gives 1, 14, 27, and so on. Because 13 is odd, every
// value appears once in each 256-byte run, and a lost, doubled or reordered byte breaks the
// comparison.
QByteArray pattern(int n, int seed)
{
    QByteArray s(n, '\0');
    for (int i = 0; i < n; ++i)
        s[i] = char((i * 13 + seed) & 0xFF);
    return s;
}

// A port on COM42 (a pty) that collects what its available-data events announce.
struct PortFixture : ::testing::Test {
    PtyPair pty;
    // Everything the available-data handler managed to read, in arrival order.
    QByteArray got;
    // Only ever set, never cleared, so a single handler call off the application thread fails the
    // check at the end.
    bool offUiThread = false;
    TApdComPort port;  // last: destroyed first, while what its handlers use still exists

    // A failed ASSERT here ends the test before its body runs. AutoOpen is off so that writes to a
    // closed port raise an error instead of opening it.
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        pty.exportAs(42);
        port.SetComNumber(42);
        port.SetAutoOpen(false);
    }
    void collect()
    {
        // A block is appended only when GetBlock returns the full announced count; a short read is
        // dropped, and the later equality check then fails.
        port.SetOnTriggerAvail([this](TApdCustomComPort* cp, uint16_t count) {
            offUiThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
            QByteArray buf(count, '\0');
            if (cp->GetBlock(buf.data(), count) == count)
                got += buf;
        });
    }
};

// Returns the ErrorCode of an E, 1 for any other exception and 0 when the open succeeds. The codes
// the tests expect are negative, so none of them collides with 1 or 0.
template <class E>
int openError(TApdComPort& p)
{
    try {
        p.SetOpen(true);
    } catch (const E& e) {
        return e.ErrorCode;
    } catch (...) {
        return 1;
    }
    return 0;
}

}  // namespace

TEST_F(PortFixture, OpensRaw8N1At19200AndDeliversBytesOnTheUiThread)
{
    collect();
    port.SetOpen(true);
    ASSERT_TRUE(port.Open());
    EXPECT_EQ(port.PortState(), psOpen);
    // The settings are read back from the slave end, so they show what the open actually put on
    // the line.
    termios t = pty.slaveTermios();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    // Masking size, parity and two-stop leaves exactly CS8, which means 8 data bits, no parity and
    // one stop bit.
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);

    const QByteArray in = pattern(20000, 1);  // wraps the 8192-byte ring twice
    // The write runs on its own thread so this thread can keep pumping events and drain the port
    // while the bytes flow.
    std::thread writer([&] { pty.write(in.toStdString()); });
    EXPECT_TRUE(pumpUntil([&] { return got.size() >= in.size(); }, 10000));
    writer.join();
    EXPECT_TRUE(got == in);
    EXPECT_FALSE(offUiThread);

    port.PutString("\x1bstation.name?\r");
    // 15 is the length of the command: ESC, the 13 characters of "station.name?" and CR.
    EXPECT_EQ(pty.read(15), "\x1bstation.name?\r");
    // A baud change on an open port reaches the line at once, as the next termios read shows.
    port.SetBaud(9600);
    t = pty.slaveTermios();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    port.SetOpen(false);
    EXPECT_EQ(port.PortState(), psClosed);
    EXPECT_EQ(port.Dispatcher(), nullptr);
}

TEST_F(PortFixture, BytesArrivingWhileEventsAreHeldOffAreAllDeliveredInOrder)
{
    collect();
    port.SetOpen(true);
    const QByteArray in = pattern(30000, 5);
    std::thread writer([&] { pty.write(in.toStdString()); });
    // The sleep does not pump, so input piles up. 30000 bytes is more than the 8192-byte input
    // buffer, and the handler must still get every byte in order.
    QThread::msleep(400);  // the user-interface thread is busy elsewhere
    EXPECT_TRUE(pumpUntil([&] { return got.size() >= in.size(); }, 15000));
    writer.join();
    EXPECT_TRUE(got == in) << got.size();
}

TEST_F(PortFixture, OneMegabyteThroughTheOutputRingToASlowReader)
{
    port.SetOutSize(4096);
    port.SetOpen(true);
    // 1 MiB is far larger than the 4096-byte output ring, so the ring fills and drains many times.
    const QByteArray out = pattern(1 << 20, 9);
    std::atomic<size_t> received{0};
    uint64_t sumOut = 0, sumIn = 0;
    // An order-sensitive running hash that compares the megabyte without keeping a copy of what
    // was received.
    for (char c : out)
        sumOut = sumOut * 31 + uint8_t(c);
    std::thread reader([&] {
        // The loop is bounded so a stall ends the thread. Each read asks for at most 700 bytes
        // with a 100 ms wait, which keeps the reader slower than the writer.
        for (int i = 0; i < 100000 && received < size_t(out.size()); ++i) {
            const std::string part = pty.read(std::min<size_t>(700, out.size() - received), 100);
            for (char c : part)
                sumIn = sumIn * 31 + uint8_t(c);
            received += part.size();
        }
    });
    int sent = 0;
    for (int round = 0; sent < out.size() && round < 1000000; ++round) {
        const int chunk = std::min(1024, int(out.size()) - sent);
        // A chunk is put only when all of it fits, so PutBlock is never handed more than the free
        // space.
        if (port.OutBuffFree() < chunk) {
            QThread::usleep(200);
            continue;
        }
        port.PutBlock(out.constData() + sent, chunk);
        sent += chunk;
    }
    // The port is closed before the join, so the reader can finish only if the close still
    // delivers what is queued.
    port.SetOpen(false);
    reader.join();
    EXPECT_EQ(received.load(), size_t(out.size()));
    EXPECT_EQ(sumIn, sumOut);
}

TEST_F(PortFixture, ACommandWrittenJustBeforeCloseReachesTheFarEnd)
{
    port.SetOpen(true);
    // 3000 bytes ahead of the command keep it queued at the moment of the close.
    const QByteArray big = pattern(3000, 2) + "\x1breboot\r";
    port.PutString(big);
    port.SetOpen(false);
    EXPECT_TRUE(pty.read(size_t(big.size())) == big.toStdString());
}

TEST_F(PortFixture, OpenFailuresRaiseTheMappedExceptions)
{
    ::setenv("QWLVIEW_COM42", "/nonexistent/qwlview-port", 1);
    EXPECT_EQ(openError<EBadId>(port), -2001);
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(port.PortState(), psClosed);

    pty.exportAs(42);
    // A second component holding the device makes this port's open fail with the already-open
    // code.
    TApdComPort holder;
    holder.SetComNumber(42);
    holder.SetOpen(true);
    EXPECT_EQ(openError<EAlreadyOpen>(port), -2008);
    EXPECT_FALSE(port.Open());
    holder.SetOpen(false);

    TApdComPort unnamed;
    // With no com number set, the open asks the prompt. A 0 answer cancels with -2011, and a 42
    // answer is kept as the port's ComNumber.
    SetPortPrompt([] { return 0; });  // the operator cancels
    EXPECT_EQ(openError<ENoPortSelected>(unnamed), -2011);
    EXPECT_FALSE(unnamed.Open());
    SetPortPrompt([] { return 42; });
    unnamed.SetOpen(true);
    EXPECT_TRUE(unnamed.Open());
    EXPECT_EQ(unnamed.ComNumber(), 42);
    unnamed.SetOpen(false);
    SetPortPrompt(nullptr);
    // With no number, no prompt installed and prompting turned off, the open again fails as no
    // port selected.
    unnamed.SetComNumber(0);
    unnamed.SetPromptForPort(false);
    EXPECT_EQ(openError<ENoPortSelected>(unnamed), -2011);

    EXPECT_THROW(port.PutString("x"), ECommNotOpen);  // closed, no AutoOpen
    port.SetAutoOpen(true);
    port.PutString("x");  // opens on the spot
    EXPECT_TRUE(port.Open());
    EXPECT_EQ(pty.read(1), "x");
}

// A dispatcher on which only the chosen escape function fails, with ecDeviceWrite; every other
// function succeeds.
struct RefusingLine : TApdWin32Dispatcher {
    int refused;
    RefusingLine(QObject* owner, int f) : TApdWin32Dispatcher(owner), refused(f) {}
    ~RefusingLine() override { StopDispatcher(); }  // its threads call us until they stop
    int EscapeComFunction(int f) override { return f == refused ? ecDeviceWrite : 0; }
};

TEST_F(PortFixture, AModemLineThatCannotBeSetIsNamed)
{
    for (const auto& [escape, line] : {std::pair{SETDTR, "DTR"}, std::pair{SETRTS, "RTS"}}) {
        port.CustomDispatcher = [escape](QObject* owner) { return new RefusingLine(owner, escape); };
        // Each refused line is reported as its own ESerialIO code. The streamed name labels the
        // failing round.
        EXPECT_EQ(openError<ESerialIO>(port), escape == SETDTR ? ecDtrFailed : ecRtsFailed) << line;
        EXPECT_FALSE(port.Open());
    }
}

TEST_F(PortFixture, UsersHearOpenClosingClosedAndAFailedOpenIsUndone)
{
    std::vector<std::string> heard;
    int key1 = 0, key2 = 0;
    port.RegisterUserCallbackEx(&key1, [&](QObject*, TApdCallbackType t) {
        heard.push_back(t == ctOpen ? "ex:open" : t == ctClosing ? "ex:closing" : "ex:closed");
    });
    port.RegisterUserCallback(&key2, [&](QObject*, bool opening) { heard.push_back(opening ? "open" : "closed"); });
    port.OnPortOpen = [&](QObject*) { heard.push_back("OnPortOpen"); };
    port.OnPortClose = [&](QObject*) { heard.push_back("OnPortClose"); };
    port.SetOpen(true);
    port.SetOpen(false);
    // At the open, the plain callback hears first, then the Ex callback, then OnPortOpen. At the
    // close, Ex hears closing, then plain and Ex hear closed, and OnPortClose runs last.
    EXPECT_EQ(heard, (std::vector<std::string>{"open", "ex:open", "OnPortOpen", "ex:closing", "closed", "ex:closed",
                                               "OnPortClose"}));

    heard.clear();
    // A throwing OnPortOpen undoes the open. Users hear closed, OnPortClose is not called, and the
    // dispatcher is released.
    port.OnPortOpen = [&](QObject*) { throw EAPDException(QStringLiteral("refused")); };
    EXPECT_THROW(port.SetOpen(true), EAPDException);
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(port.PortState(), psClosed);
    EXPECT_EQ(port.Dispatcher(), nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"open", "ex:open", "closed", "ex:closed"}));

    port.OnPortOpen = nullptr;
    port.DeregisterUserCallback(&key2);
    port.DeregisterUserCallbackEx(&key1);
    heard.clear();
    port.OnPortClose = nullptr;
    port.SetOpen(true);  // the device was released by the failed open
    EXPECT_TRUE(port.Open());
    // Nothing is heard because both callbacks are deregistered and both handlers cleared.
    EXPECT_TRUE(heard.empty());
}

TEST_F(PortFixture, CloseFromInsideAnEventHandlerFinishes)
{
    bool openInHandler = true;
    port.SetOnTriggerAvail([&](TApdCustomComPort* cp, uint16_t) {
        // Open reports false right after the call inside the handler, though the close itself
        // finishes only once the handler has returned.
        cp->SetOpen(false);
        openInHandler = cp->Open();
    });
    port.SetOpen(true);
    pty.write("data");
    EXPECT_TRUE(pumpUntil([&] { return port.PortState() == psClosed; }, 5000));
    EXPECT_FALSE(openInHandler);
    EXPECT_EQ(port.Dispatcher(), nullptr);
    port.SetOnTriggerAvail(nullptr);
    port.SetOpen(true);
    EXPECT_TRUE(port.Open());
}

TEST_F(PortFixture, CloseWhileASynchronisedCallIsPendingFinishes)
{
    port.SetOpen(true);
    std::atomic<int> calls{0};
    // A length trigger of 1 fires on every byte, so the write below puts the dispatch thread into
    // a synchronised call.
    port.Dispatcher()->ChangeLengthTrigger(1);
    port.Dispatcher()->RegisterSyncEventTriggerHandler(this, [&](uint32_t, uint32_t, int32_t) { ++calls; });
    pty.write("abc");
    // The dispatch thread now waits for this thread, which does not run its loop.
    for (int i = 0; i < 200 && !port.Dispatcher()->EventBusy(); ++i)
        QThread::msleep(5);
    ASSERT_TRUE(port.Dispatcher()->EventBusy());
    // Open turns false at once, and the close completes through the pumped loop.
    port.SetOpen(false);
    EXPECT_FALSE(port.Open());
    EXPECT_TRUE(pumpUntil([&] { return port.PortState() == psClosed; }, 5000));
}

TEST_F(PortFixture, APortDestroyedWhileClosingFinishesItsClose)
{
    // A thread count taken before the block, to show the destroyed port leaves no worker thread
    // behind.
    const int threads = countThreadsStable();
    {
        TApdComPort p;
        p.SetComNumber(42);
        p.SetOpen(true);
        // PrepareWait keeps the dispatcher event-busy, so the close is still pending when p goes
        // out of scope.
        p.PrepareWait();
        p.SetOpen(false);
        EXPECT_FALSE(p.Open());
    }
    EXPECT_EQ(countThreadsSettled(threads), threads);
    port.SetOpen(true);  // the device is free again
    EXPECT_TRUE(port.Open());
}

// A port deleted inside its own event lets its threads go once the event has returned.
TEST_F(PortFixture, APortDeletedInsideItsOwnEventGoesAfterIt)
{
    const int threads = countThreadsStable();
    // The dispatcher list returns to this count only once the deleted port's dispatcher is gone.
    const int dispatchers = TApdBaseDispatcher::PortListCount();
    auto* p = new TApdComPort;
    p->SetComNumber(42);
    bool deleted = false;
    p->SetOnTriggerAvail([&](TApdCustomComPort* cp, uint16_t) {
        deleted = true;  // before: this handler goes with the port
        delete cp;
    });
    p->SetOpen(true);
    pty.write("x");
    ASSERT_TRUE(pumpUntil([&] { return deleted; }, 5000));
    EXPECT_TRUE(pumpUntil([&] { return TApdBaseDispatcher::PortListCount() == dispatchers; }, 5000));
    EXPECT_EQ(countThreadsSettled(threads), threads);
    port.SetOpen(true);  // the device is free again
    EXPECT_TRUE(port.Open());
}

TEST_F(PortFixture, DeferredCloseCompletesAndAReopenRequestRuns)
{
    std::vector<int> notices;
    int key = 0;
    port.RegisterUserCallbackEx(&key, [&](QObject*, TApdCallbackType t) { notices.push_back(t); });
    port.SetOpen(true);
    port.PrepareWait();  // holds the dispatcher event-busy: the close is finished by the window
    port.SetOpen(false);
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(notices, (std::vector<int>{ctOpen, ctClosing, ctClosed}));  // told at once
    // The reopen request is stored while the deferred close finishes and runs after it, once the
    // loop is pumped.
    port.SetOpen(true);  // remembered while the close is still finishing
    EXPECT_TRUE(pumpUntil([&] { return port.PortState() == psOpen; }, 5000));
    EXPECT_TRUE(port.Open());
    port.DeregisterUserCallbackEx(&key);
}

TEST_F(PortFixture, WaitsForStrings)
{
    port.SetOpen(true);
    // An empty target matches at once, even with a zero timeout.
    EXPECT_TRUE(port.WaitForString("", 0, true, false));
    pty.write("noise OOK\r");
    // "ok" is found inside "OOK" only because case is ignored, and the leading noise is skipped.
    EXPECT_TRUE(port.WaitForString("ok", Secs2Ticks(5), true, true));
    EXPECT_FALSE(port.WaitForString("never", 3, true, false));
    pty.write("xxERRORyy");
    // The result is the 1-based position of the item found: ERROR is the second item. The trailing
    // separator adds no item.
    EXPECT_EQ(port.WaitForMultiString("OK|ERROR|", Secs2Ticks(5), true, false, '|'), 2);
    EXPECT_EQ(port.WaitForMultiString("", 3, true, false, '|'), 0);
    uint8_t index = 0;
    // CheckForString is fed one character at a time, and index keeps the progress between calls.
    // It returns to 0 after the full match.
    EXPECT_FALSE(port.CheckForString(index, 'a', "ab", false));
    EXPECT_FALSE(port.CheckForString(index, 'a', "ab", false));
    EXPECT_TRUE(port.CheckForString(index, 'b', "ab", false));
    EXPECT_EQ(index, 0);
    // The program ending stops a wait, and that is no match.
    int asked = 0;
    // The query answers true from its first call, so each wait below asks once and stops, which
    // gives 2 calls in all.
    SetAppTerminatedQuery([&] { return ++asked > 0; });
    EXPECT_FALSE(port.WaitForString("never", Secs2Ticks(60), true, false));
    EXPECT_EQ(port.WaitForMultiString("a|b", Secs2Ticks(60), true, false, '|'), 0);
    SetAppTerminatedQuery(nullptr);
    EXPECT_EQ(asked, 2);
    // The waits gave the event-busy state back: notifications flow again.
    collect();
    pty.write("after");
    EXPECT_TRUE(pumpUntil([&] { return got.endsWith("after"); }, 5000));
    // A port closed during the wait ends it without a match.
    QTimer::singleShot(20, [this] { port.SetOpen(false); });
    EXPECT_FALSE(port.WaitForString("never", Secs2Ticks(60), true, false));
    EXPECT_TRUE(pumpUntil([&] { return port.PortState() == psClosed; }, 5000));
}

TEST_F(PortFixture, PropertyRulesOfTheFlowLimitsAndTheClosedPort)
{
    // The default sizes, read while the port is closed: 8192 bytes in, 4096 bytes out.
    EXPECT_EQ(port.InBuffFree(), 8192);
    EXPECT_EQ(port.OutBuffFree(), 4096);
    port.SetBufferFull(5000);
    EXPECT_EQ(port.BufferFull(), 4500);
    port.SetOpen(true);  // no handshake: the stored limits do not reach the line
    EXPECT_TRUE(port.Open());
    port.SetOpen(false);
    // Setting a hardware flow option recomputes both limits and replaces the 4500 stored earlier.
    // A resume level asked above the full level is brought down below it.
    port.SetHWFlowOptions({hwfUseRTS});
    EXPECT_EQ(port.BufferFull(), 3686);
    EXPECT_EQ(port.BufferResume(), 409);
    port.SetBufferResume(5000);
    EXPECT_EQ(port.BufferResume(), 368);
    // tlDump is not kept; Tracing still reads tlOff, while tlOn is accepted.
    port.SetTracing(tlDump);
    EXPECT_EQ(port.Tracing(), tlOff);
    port.SetTracing(tlOn);
    EXPECT_EQ(port.Tracing(), tlOn);
    EXPECT_EQ(port.Version(), "v4.06");
    port.SetOpen(true);  // flow options and tracing applied at the open
    termios t = pty.slaveTermios();
    // hwfUseRTS shows on the line as CRTSCTS once the port is opened.
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    EXPECT_EQ(port.Tracing(), tlOn);
}

TEST_F(PortFixture, TraceIsDumpedAtTheClose)
{
    QTemporaryDir dir;
    port.SetTraceName(dir.filePath("LNKR.TRC"));
    // Text mode writes control bytes as bracketed decimal codes, so the CR sent shows as [13].
    port.SetTraceHex(false);
    port.SetTracing(tlOn);
    collect();
    port.SetOpen(true);
    port.PutString("A\r");
    pty.write("OK");
    EXPECT_TRUE(pumpUntil([&] { return got == "OK"; }, 5000));
    port.SetOpen(false);
    QFile f(dir.filePath("LNKR.TRC"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("Transmit: A[13]")) << text.constData();
    EXPECT_TRUE(text.contains("Receive: OK")) << text.constData();
}

TEST_F(PortFixture, ATraceThatCannotBeWrittenStillLetsThePortMoveAndClose)
{
    QTemporaryDir dir;
    PtyPair other(43);
    port.SetTraceName(dir.path());  // a folder: no file can be made under its name
    port.SetTracing(tlOn), port.SetOpen(true);
    port.PutString("A\r");
    // Changing the number while open writes the trace, which fails with EInOutError, yet the port
    // is already reopened on COM43.
    EXPECT_THROW(port.SetComNumber(43), EInOutError);
    EXPECT_TRUE(port.Open() && port.ComNumber() == 43);
    port.PutString("B\r");  // traced afresh
    // The close also throws on the trace write, but the port still ends up closed.
    EXPECT_THROW(port.SetOpen(false), EInOutError);
    EXPECT_EQ(port.PortState(), psClosed);
}

TEST_F(PortFixture, ChangingComNumberWhileOpenReopensWithTheTriggers)
{
    PtyPair other;
    other.exportAs(43);
    int hits = 0;
    port.SetOnTriggerData([&](TApdCustomComPort*, uint16_t) { ++hits; });
    port.SetOpen(true);
    // The data trigger is added on COM42 and carries over to the reopened COM43, where one ETX
    // gives exactly one hit.
    port.AddDataTrigger("\x03", false);
    port.SetComNumber(43);
    EXPECT_TRUE(port.Open());
    other.write("abc\x03");
    EXPECT_TRUE(pumpUntil([&] { return hits == 1; }, 5000));
}

TEST_F(PortFixture, APortOpenedRightAfterAnotherClosedSeesNoneOfItsTraffic)
{
    PtyPair other;
    other.exportAs(43);
    std::atomic<bool> stop{false};
    // Floods COM42 with 'A' every 200 µs. The loop is bounded so the thread ends even if stop is
    // never set.
    std::thread streamer([&] {
        for (int i = 0; i < 100000 && !stop; ++i) {
            ::write(pty.masterFd(), "AAAAAAAA", 8);
            QThread::usleep(200);
        }
    });
    TApdComPort second;
    second.SetComNumber(43);
    QByteArray secondGot;
    second.SetOnTriggerAvail([&](TApdCustomComPort* cp, uint16_t n) {
        QByteArray b(n, '\0');
        if (cp->GetBlock(b.data(), n) == n)  // a closing port reads nothing
            secondGot += b;
    });
    for (qsizetype i = 0; i < 20; ++i) {
        collect();
        port.SetOpen(true);
        pumpFor(5);
        port.SetOpen(false);  // finishes later when a notice is under way
        second.SetOpen(true);
        other.write("B");
        // Waits until the second port has i+1 bytes, which means this round's 'B' has arrived.
        pumpUntil([&] { return secondGot.size() > i; }, 2000);
        second.SetOpen(false);
        pumpUntil([&] { return port.PortState() == psClosed && second.PortState() == psClosed; }, 5000);
    }
    stop = true;
    streamer.join();
    // Exactly twenty 'B's means no 'A' from COM42 leaked into the second port and no 'B' was lost.
    EXPECT_EQ(secondGot, QByteArray(20, 'B'));
}

TEST_F(PortFixture, ManyOpenCloseCyclesLeakNoDescriptorOrThread)
{
    const int fds = countOpenFds();
    const int threads = countThreadsStable();
    std::atomic<bool> stop{false};
    std::thread streamer([&] {
        const std::string chunk(128, 'x');
        for (int i = 0; i < 1000000 && !stop; ++i) {
            ::write(pty.masterFd(), chunk.data(), chunk.size());
            QThread::usleep(300);
        }
    });
    // The baseline after the streamer starts, so the streamer's own thread is not counted as a
    // leak.
    const int streamerThreads = countThreadsStable();
    collect();
    for (int i = 0; i < 500; ++i) {
        port.SetOpen(true);
        ASSERT_TRUE(port.Open()) << i;
        // Every fifth cycle pumps briefly, so a notice may be under way when the close starts.
        if (i % 5 == 0)
            pumpFor(2);
        port.SetOpen(false);
        // A close during a notice finishes once the user-interface thread runs again.
        ASSERT_TRUE(pumpUntil([&] { return port.PortState() == psClosed; }, 5000)) << i;
    }
    // The last close's worker threads end on their own, a moment after the port says closed.
    pumpUntil([&] { return countThreads() == streamerThreads; }, 2000);
    EXPECT_EQ(countThreads(), streamerThreads);
    stop = true;
    streamer.join();
    // The descriptor count must match the count taken before any of the 500 cycles.
    EXPECT_EQ(countOpenFds(), fds);
    EXPECT_EQ(countThreadsSettled(threads), threads);
}

TEST_F(PortFixture, AHungUpFarEndDoesNotSpinAndThePortStillCloses)
{
    collect();
    port.SetOpen(true);
    // After the hang-up, reads on the line report end of input instead of waiting for data.
    pty.hangUp();
    auto* d = dynamic_cast<TApdWin32Dispatcher*>(port.Dispatcher());
    ASSERT_NE(d, nullptr);
    const uint64_t before = d->Device.WaitCount();
    QThread::msleep(500);
    // The threads wake now and then to look at the line again; spinning ones, all the time.
    EXPECT_LE(d->Device.WaitCount() - before, 20u);
    // A write to the hung-up line must not throw, and the close must still reach psClosed.
    port.PutString("gone");
    port.SetOpen(false);
    EXPECT_EQ(port.PortState(), psClosed);
}
