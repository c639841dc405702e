/*
 * Checks the runtime helpers: seeding and repeating rnd, replacing its generator, pauseSeconds and
 * EventPacer under fake clocks, endProcess through its hook, and noteSwallowed logging. Clocks,
 * generator, hook and message handler are process-wide, so each test puts back the default (an
 * empty function) or the previous value before it ends.
 */
#include "platform/vb/Events.h"
#include "platform/vb/Process.h"
#include "platform/vb/Random.h"
#include "platform/vb/Swallowed.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

using namespace vb;

TEST(VbRuntime, RndIsSeededByRandomizeAndRepeatable)
{
    // randomize() with no argument seeds from the timer clock, here 1234.5, so randomize(1234.5)
    // below must replay a and b.
    setTimerClock([] { return 1234.5; });
    randomize();
    const double a = rnd(), b = rnd();
    randomize(1234.5);
    EXPECT_EQ(rnd(), a);
    EXPECT_EQ(rnd(), b);
    EXPECT_NE(a, b);
    for (int i = 0; i < 1000; ++i) {
        const double r = rnd();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
    randomize(99.0);
    EXPECT_NE(rnd(), a);
    setTimerClock({});
}

TEST(VbRuntime, GeneratorCanBeReplaced)
{
    // rnd returns whatever a replaced generator gives; an empty function brings back the built-in
    // one.
    setRandomGenerator([] { return 0.25; });
    EXPECT_EQ(rnd(), 0.25);
    setRandomGenerator({});
    EXPECT_NE(rnd(), 0.25);
}

TEST(VbRuntime, PauseSecondsTurnsUntilTheClockMovesOn)
{
    long long now = 100;
    int reads = 0;
    // Every third read moves the clock one second on, so pauseSeconds must read it repeatedly;
    // ending at exactly 102 shows it stops as soon as two seconds have passed.
    setSecondsClock([&] { ++reads; return reads % 3 == 0 ? ++now : now; });
    bool timerRan = false;
    // This timer runs only if events are processed during the wait.
    QTimer::singleShot(0, [&] { timerRan = true; });
    pauseSeconds(2);
    EXPECT_EQ(now, 102);
    EXPECT_TRUE(timerRan);  // events were handled while waiting
    setSecondsClock({});
}

TEST(VbRuntime, EventPacerHandlesEventsOncePerIntervalAndOnTheLastTurn)
{
    long long now = 1000;
    setMillisecondsClock([&] { return now; });
    int handled = 0;
    auto turn = [&](EventPacer &pacer, bool last) {
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        pacer.doEvents(last);
        if (ran)
            ++handled;
        QCoreApplication::processEvents();  // the timer of a turn without events
    };
    EventPacer pacer;
    // The rows fit a 40 ms interval: 1040 is handled and 1039 is not. The last turn at 1051 is
    // handled anyway without restarting the interval, so 1080, 40 ms after 1040, is handled and
    // 1079 is not.
    struct { long long at; bool last; int handled; } turns[] = {
        {1000, false, 1},  // the first turn at once
        {1001, false, 1}, {1039, false, 1},
        {1040, false, 2},  // an interval later
        {1050, false, 2},
        {1051, true, 3},   // the last turn always
        {1079, false, 3}, {1080, false, 4},
    };
    for (const auto &t : turns) {
        SCOPED_TRACE(t.at);
        now = t.at;
        turn(pacer, t.last);
        EXPECT_EQ(handled, t.handled);
    }
    // served() restarts the interval, so due() turns true exactly IntervalMs later.
    pacer.served();
    now += EventPacer::IntervalMs - 1;
    EXPECT_FALSE(pacer.due());
    now += 1;
    EXPECT_TRUE(pacer.due());
    setMillisecondsClock({});
}

TEST(VbRuntime, EndProcessGoesThroughTheHook)
{
    int code = -1;
    // The hook it replaces is returned and put back at the end.
    auto previous = setEndProcessHook([&](int c) { code = c; });
    endProcess(3);
    EXPECT_EQ(code, 3);
    setEndProcessHook([](int) { throw 42; });
    EXPECT_THROW(endProcess(), int);
    setEndProcessHook(previous);
}

TEST(VbRuntime, EndProcessEndsAtOnceByDefault)
{
    // Runs in a child process, where the cleared hook makes endProcess exit at once with code 7.
    EXPECT_EXIT({ setEndProcessHook({}); endProcess(7); }, ::testing::ExitedWithCode(7), "");
}

// An error the rules swallow keeps its reason in the "hoxley.errors" category, which is silent
// until it is turned on.
TEST(SwallowedErrors, ReasonGoesToTheCategoryOnlyWhenAskedFor)
{
    // Static because a message handler is a plain function, so its lambda cannot capture.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &context, const QString &text) {
            if (QByteArray(context.category) == "hoxley.errors")
                logged << text;
        });
    auto swallow = [] {
        try {
            throw vb::Error(vb::errPathFileAccess, "KvlOpen", "Path/File access error");
        } catch (...) {
            vb::noteSwallowed("open");
        }
    };
    swallow();
    EXPECT_TRUE(logged.isEmpty());
    // With the category on, the second swallow logs one line: the note, the error number, the
    // source and the description.
    QLoggingCategory::setFilterRules("hoxley.errors.debug=true");
    swallow();
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, QStringList{"open error 75 KvlOpen Path/File access error"});
}
