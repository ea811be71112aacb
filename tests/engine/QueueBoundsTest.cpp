// The station queues under a flood: a bounded number of texts per station and of text in all,
// the oldest dropped first, and one line a minute per station telling how many went.
#include <chrono>

#include "engine/StationQueue.h"
#include "platform/Clock.h"
#include "tests/engine/EngineFixture.h"

using enginetest::EngineTest;

namespace {

const std::string kDropLine = "Warning: UDP: Station queue full: ";

std::string textFor(int station, int n) {
    return "<NoStation:" + std::to_string(station) + ">m" + std::to_string(n);
}

}  // namespace

TEST_F(EngineTest, AFloodedStationKeepsItsNewestTextsAndSaysOnceAMinuteHowManyWent) {
    platform::clock::setManual(platform::LocalClockTime(std::chrono::hours(24 * 20000)), 1000000);
    const int sent = engine::kMaxQueuedTexts + 5;
    engine().UDPDataArrival_00_Pre(0, 0, textFor(7, 0), "S");
    for (int n = 0; n < sent; ++n) {
        if (n % 1000 == 0) clearLog();  // the lines of the texts before the first drop
        engine().UDPDataArrival_00_Pre(0, 0, textFor(3, n), "S");
    }
    EXPECT_EQ(queued(3), engine::kMaxQueuedTexts);
    EXPECT_EQ(engine().ListeDataArrival[2].List(0), textFor(3, 5));
    EXPECT_EQ(engine().ListeDataArrival[2].List(engine::kMaxQueuedTexts - 1), textFor(3, sent - 1));
    EXPECT_EQ(queued(7), 1);  // another station is not touched
    // The first drop is told at once; the next four wait for the minute.
    const auto first = logLines(kDropLine);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].ends_with(kDropLine + "1 oldest texts dropped from station 3 |Sub: S>"
                                               "Frm_MainBis:UDPDataArrival_00_Pre"))
        << first[0];
    EXPECT_EQ(first[0].substr(12, 4), " :2:");  // the station's queue in the first column

    clearLog();
    platform::clock::advance(std::chrono::seconds(59));
    engine().TimerDataArrival_Timer();
    EXPECT_EQ(logCount(kDropLine), 0);
    platform::clock::advance(std::chrono::seconds(1));
    engine().TimerDataArrival_Timer();
    EXPECT_EQ(logCount(kDropLine + "4 oldest texts dropped from station 3 |Sub: Frm_MainBis:"
                                   "TimerDataArrival_Timer"),
              1);
    platform::clock::advance(std::chrono::minutes(5));
    engine().TimerDataArrival_Timer();
    EXPECT_EQ(logCount(kDropLine), 1);  // nothing dropped since: no line
}

TEST_F(EngineTest, LongTextsAreBoundedInAllAndTheFullestQueueGivesWay) {
    std::array<engine::StationQueue, Frm_MainBis::kStations> queues;
    for (int n = 0; n < 10; ++n) {
        queues[4].AddItem(textFor(5, n));
        engine::holdToBounds(queues, 4);
    }
    const std::string long1(60000, 'a'), long2(30000, 'b');
    for (int n = 0; n < 400; ++n) {
        queues[0].AddItem(long1);
        engine::holdToBounds(queues, 0);
        queues[1].AddItem(long2);
        engine::holdToBounds(queues, 1);
    }
    size_t total = 0;
    for (const auto& q : queues) total += q.bytes();
    EXPECT_LE(total, engine::kMaxQueuedBytes);
    EXPECT_GT(total, engine::kMaxQueuedBytes - long1.size());
    EXPECT_EQ(queues[4].ListCount(), 10);
    EXPECT_EQ(queues[4].dropped(), 0);
    EXPECT_GT(queues[0].dropped(), 0);
    EXPECT_GT(queues[1].dropped(), 0);
    // The two floods share the room alike.
    EXPECT_NEAR(double(queues[0].bytes()), double(queues[1].bytes()), double(long1.size() + long2.size()));
}
