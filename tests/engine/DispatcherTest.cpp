// The dispatcher: one message per station per tick, oldest first, off once every queue is empty.
#include <QTimer>

#include "foundation/RunState.h"
#include "foundation/Timing.h"
#include "tests/engine/EngineFixture.h"

using enginetest::EngineTest;

namespace {

// The sub name that the dispatcher writes in its log lines and passes with a restart request.
const std::string kMe = "Frm_MainBis:TimerDataArrival_Timer";

}  // namespace

TEST_F(EngineTest, HandsOnOneMessagePerStationPerTick) {
    // Three messages for station 2 and one for station 5; queuing is what switches the timer on,
    // as the assertion below checks.
    for (const char* text : {"<NoStation:2>a", "<NoStation:2>b", "<NoStation:5>only", "<NoStation:2>c"})
        engine().UDPDataArrival_00_Pre(0, 0, text, "S");
    ASSERT_TRUE(engine().TimerDataArrival.Enabled());

    struct Tick {
        int station2, station5;
        bool running;
        std::vector<std::string> handed;
    };
    // Expected after each tick. Station 2's queue falls from 3 to 2 to 1 to 0, one message per
    // tick, and station 5's single message goes with the first tick. The timer stays on only while
    // something remains, so the third tick hands on c and leaves the timer off.
    const Tick ticks[] = {
        {2, 0, true, {"<NoStation:2>a", "<NoStation:5>only"}},
        {1, 0, true, {"<NoStation:2>b"}},
        {0, 0, false, {"<NoStation:2>c"}},
    };
    for (const Tick& t : ticks) {
        clearLog();
        engine().TimerDataArrival_Timer();
        EXPECT_EQ(queued(2), t.station2);
        EXPECT_EQ(queued(5), t.station5);
        EXPECT_EQ(engine().TimerDataArrival.Enabled(), t.running);
        const auto handed = logLines("TimerDataArrival_Timer: Chaine: ");
        ASSERT_EQ(handed.size(), t.handed.size());
        for (size_t k = 0; k < handed.size(); ++k)
            EXPECT_NE(handed[k].find("Chaine: " + t.handed[k]), std::string::npos) << handed[k];
        // Every tick first switches the timer off at step C, and switches it back on at step D
        // only when a queue is still not empty.
        EXPECT_EQ(logCount("UDP: TimerDataArrival.Enabled : False |Sub: " + kMe + ":C"), 1);
        EXPECT_EQ(logCount("UDP: TimerDataArrival.Enabled : True |Sub: " + kMe + ":D"), t.running ? 1 : 0);
        EXPECT_EQ(logCount("TimerDataArrival_Timer: End"), 1);
    }
    EXPECT_TRUE(mainWindow.restarts.empty());
}

TEST_F(EngineTest, TheRealTimerDrainsTheQueuesAndSwitchesItselfOff) {
    for (int k = 0; k < 3; ++k)
        engine().UDPDataArrival_00_Pre(0, 0, "<NoStation:2>m" + std::to_string(k), "S");
    engine().UDPDataArrival_00_Pre(0, 0, "<NoStation:20>last station", "S");
    // Driven by the timer itself: station 2's three messages take three ticks, station 20's goes
    // with the first, and the timer ends switched off.
    ASSERT_TRUE(nettest::waitUntil([&] { return !engine().TimerDataArrival.Enabled(); }));
    EXPECT_EQ(totalQueued(), 0);
    EXPECT_EQ(logCount("TimerDataArrival_Timer: Start"), 3);
    EXPECT_EQ(logCount("TimerDataArrival_Timer: Chaine: <NoStation:20>last station"), 1);
}

TEST_F(EngineTest, AnIdleTickAboveTheMemoryLimitAsksForARestart) {
    struct Case {
        int32_t memory;
        bool leaveOneQueued;
        bool restart;
    };
    // 1025 is the lowest value here that asks for a restart, and 1024 does not. At 5000 the second
    // message stays queued, so the tick is not idle and no restart is asked. At 0 nothing is
    // asked.
    const Case cases[] = {{1025, false, true}, {1024, false, false}, {5000, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        mainWindow.restarts.clear();
        clearLog();
        PbLMemoryUsageMo = c.memory;
        engine().UDPDataArrival_00_Pre(0, 0, "<NoStation:3>x", "S");
        if (c.leaveOneQueued) engine().UDPDataArrival_00_Pre(0, 0, "<NoStation:3>y", "S");
        engine().TimerDataArrival_Timer();
        const std::string line = "MemoryUsage:" + std::to_string(c.memory) + " Mo |Restart needed";
        EXPECT_EQ(logCount(line), c.restart ? 1 : 0) << c.memory;
        // The request's first value is false and its second is the dispatcher's sub name.
        ASSERT_EQ(mainWindow.restarts.size(), c.restart ? 1u : 0u) << c.memory;
        if (c.restart) {
            EXPECT_FALSE(mainWindow.restarts[0].first);
            EXPECT_EQ(mainWindow.restarts[0].second, kMe);
        }
        // Station 3 is index 2; the message left by the busy case would otherwise carry over into
        // the next case.
        engine().ListeDataArrival[2].Clear();
    }
}

TEST_F(EngineTest, ATickDuringStartUpOrShutDownOnlySwitchesTheTimerOff) {
    struct Case {
        bool* flag;
        const char* step;
    };
    // Start-up logs at step B and shut-down at step A. In both cases the tick only switches the
    // timer off: the message stays queued and no Start line is written.
    for (const Case& c : {Case{&PbBDemarrageEnCours, "B"}, Case{&Abandon, "A"}}) {
        engine().UDPDataArrival_00_Pre(0, 0, "<NoStation:4>waiting", "S");
        clearLog();
        *c.flag = true;
        engine().TimerDataArrival_Timer();
        *c.flag = false;
        EXPECT_FALSE(engine().TimerDataArrival.Enabled());
        EXPECT_EQ(queued(4), 1);
        if (c.flag == &PbBDemarrageEnCours) {  // during shut-down the log takes no more lines
            EXPECT_EQ(
                logCount(std::string("UDP: TimerDataArrival.Enabled : False |Sub: ") + kMe + ":" + c.step),
                1);
        }
        EXPECT_EQ(logCount("TimerDataArrival_Timer: Start"), 0);
        engine().ListeDataArrival[3].Clear();
    }
}

// The shut-down can begin while the tick lets events run after a queue: the tick stops there,
// and the stations after it keep their messages for a later run.
TEST_F(EngineTest, AShutDownDuringATickStopsItAfterTheQueueItHadReached) {
    // For stopAfter = 2, stations 1 and 2 are handed on, then the flag is raised and stations 3 to
    // 5 keep their message. This also shows that stations are served in ascending order.
    for (int stopAfter = 1; stopAfter <= 4; ++stopAfter) {
        SCOPED_TRACE(stopAfter);
        for (int station = 1; station <= 5; ++station)
            engine().UDPDataArrival_00_Pre(0, 0, "<NoStation:" + std::to_string(station) + ">m", "S");
        clearLog();
        // Runs whenever the tick lets events run, as a close request would.
        QTimer shutDown;
        // A zero-interval timer fires whenever the tick lets events run, and raises Abandon once
        // enough Chaine lines have been logged.
        QObject::connect(&shutDown, &QTimer::timeout, &shutDown, [&] {
            if (logCount("TimerDataArrival_Timer: Chaine: ") >= stopAfter) Abandon = true;
        });
        shutDown.start(0);
        engine().TimerDataArrival_Timer();
        shutDown.stop();
        // The flag is reset and every queue cleared, so each stopAfter starts from five fresh
        // messages.
        Abandon = false;
        EXPECT_EQ(logCount("TimerDataArrival_Timer: Chaine: "), stopAfter);
        for (int station = 1; station <= 5; ++station)
            EXPECT_EQ(queued(station), station <= stopAfter ? 0 : 1) << "station " << station;
        for (auto& queue : engine().ListeDataArrival) queue.Clear();
    }
}

// Station 1 is index 0. A whitespace-only line is still logged as handed on and then removed, so
// it cannot hold the queue.
TEST_F(EngineTest, ABlankQueuedLineIsRemovedAndLogged) {
    engine().ListeDataArrival[0].AddItem("   ");
    engine().TimerDataArrival_Timer();
    EXPECT_EQ(queued(1), 0);
    EXPECT_EQ(logCount("TimerDataArrival_Timer: Chaine: "), 1);
}
