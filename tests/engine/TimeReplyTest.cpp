// Time requests over real loopback UDP: answered at once to the Response endpoint, never queued.
#include <cstdlib>
#include <ctime>

#include "engine/TimeReply.h"
#include "platform/Clock.h"
#include "tests/engine/EngineFixture.h"
#include "tests/platform/net/HeldNameServer.h"

using enginetest::EngineTest;
using nettest::LoopbackPeer;

namespace {

// ASSERT_TRUE inside a void helper returns only from this helper, not from the calling test, so a
// failed parse leaves the clock as it was and the test's own EXPECT_EQ then reports the wrong
// reply.
void setClock(const char* instant, int millisecond) {
    platform::LocalClockTime t;
    ASSERT_TRUE(platform::parseInstant(instant, t));
    platform::clock::setManual(t + std::chrono::milliseconds{millisecond}, 1000000);
}

}  // namespace

// The time in the reply is rounded to the nearest second, and an exact half second rounds down:
// 12:00:00.500 gives 12:00:00 but 12:00:00.501 gives 12:00:01. Rounding can carry into the next
// day, month or year, including 29 February in a leap year.
TEST(TimeReply, RoundsOneReadingToTheNearestSecondThatExists) {
    struct Case {
        const char* zone;
        const char* instant;
        int ms;
        const char* reply;
    };
    const Case cases[] = {
        {"UTC", "2026-12-09 09:17:26", 0, "<Relaytone_Time:09/12/2026 09:17:26>"},
        {"UTC", "2026-06-01 12:00:00", 501, "<Relaytone_Time:01/06/2026 12:00:01>"},
        {"UTC", "2026-06-01 12:00:00", 500, "<Relaytone_Time:01/06/2026 12:00:00>"},
        {"UTC", "2026-12-31 23:59:59", 600, "<Relaytone_Time:01/01/2027 00:00:00>"},
        {"UTC", "2024-02-28 23:59:59", 999, "<Relaytone_Time:29/02/2024 00:00:00>"},
        // The night the clocks go forward, 02:00 to 02:59 never comes.
        {"Europe/Paris", "2027-03-28 01:59:59", 600, "<Relaytone_Time:28/03/2027 03:00:00>"},
        {"Europe/Paris", "2027-03-28 01:59:59", 500, "<Relaytone_Time:28/03/2027 01:59:59>"},
        {"Europe/Paris", "2027-03-28 03:00:00", 501, "<Relaytone_Time:28/03/2027 03:00:01>"},
        {"Europe/Paris", "2027-10-31 01:59:59", 999, "<Relaytone_Time:31/10/2027 02:00:00>"},
    };
    // The zone must be set before setClock, because the instant is parsed as a local time in that
    // zone and the reply is read back in it.
    for (const Case& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        // In Paris, 01:59:59.600 rounds to 02:00:00, an hour that is skipped on the night the
        // clocks go forward, so the reply moves on to 03:00:00. In October, 02:00:00 does exist,
        // so it is kept as it is.
        setClock(c.instant, c.ms);
        const std::string reply = engine::timeReply(platform::clock::read());
        EXPECT_EQ(reply, c.reply) << c.zone << " " << c.instant << "." << c.ms;
        // 36 = 16 for "<Relaytone_Time:", plus 19 for "dd/mm/yyyy hh:mm:ss", plus 1 for ">". Every
        // case, including a carry into a new year, keeps this fixed width.
        EXPECT_EQ(reply.size(), 36u);
    }
}

// The question is recognised in any letter case ("what TIME"), and the reply goes to the port
// named in the Response tag, not to the port the datagram came from.
TEST_F(EngineTest, TimeRequestIsAnsweredAtOnceAndNeverQueued) {
    const quint16 port = bindRow(0);
    setClock("2026-12-31 23:59:59", 600);
    LoopbackPeer requester;
    requester.send("what TIME is it ?<Response:127.0.0.1:" + std::to_string(requester.port()) + ">", port);
    // A clock at 23:59:59.600 rounds up, past midnight and into the new year.
    EXPECT_EQ(requester.receive(), "<Relaytone_Time:01/01/2027 00:00:00>");
    EXPECT_EQ(totalQueued(), 0);
    // The generic arrival line is never written, so the time request takes its own path rather
    // than the normal message route.
    EXPECT_EQ(logCount("UDP: Data arrival"), 0);
    EXPECT_EQ(logCount("DataArrival_WhatTimeIsIt: Start: what TIME is it ?<Response:127.0.0.1:"), 1);
    EXPECT_EQ(logCount("DataArrival_WhatTimeIsIt: Data sended: <Relaytone_Time:01/01/2027 00:00:00>"), 1);
    EXPECT_EQ(logCount("DataArrival_WhatTimeIsIt: End"), 1);
    // The received-text box shows the clock cut to whole seconds (23:59:59), while the reply
    // itself was rounded up.
    EXPECT_EQ(page().TexteUDPDonneeRecues->Text(),
              "31/12/2026 23:59:59: what TIME is it ?<Response:127.0.0.1:" +
                  std::to_string(requester.port()) + ">");
}

TEST_F(EngineTest, TwoRequestersOnTwoPortsEachGetTheirOwnReply) {
    const quint16 port = bindRow(0);
    LoopbackPeer a, b;
    for (int round = 0; round < 2; ++round) {
        for (LoopbackPeer* peer : {&a, &b}) {
            // A blank before the host: the host is trimmed.
            peer->send("What time is it ?<Response: 127.0.0.1:" + std::to_string(peer->port()) + ">", port);
            // Only the prefix is checked here, because the time part depends on the real clock at
            // that moment.
            EXPECT_EQ(peer->receive().substr(0, 16), "<Relaytone_Time:") << "round " << round;
        }
    }
    // After two rounds each peer has nothing left to read, so each request got exactly one reply
    // and no reply went to the other peer.
    EXPECT_EQ(a.receive(std::chrono::milliseconds{100}), "");
    EXPECT_EQ(b.receive(std::chrono::milliseconds{100}), "");
}

TEST_F(EngineTest, TimeRequestWithoutUsableEndpointIsLoggedAndNotAnswered) {
    const quint16 port = bindRow(0);
    LoopbackPeer requester;
    const std::string self = std::to_string(requester.port());
    // The texts cover: no tag at all, an empty host, an empty port, a port above 65535, and 65536
    // plus the requester's own port. The last one would reach the requester if the port were cut
    // to 16 bits, which the empty receive below would catch.
    for (const std::string& text : std::vector<std::string>{
             "What time is it ?", "What time is it ?<Response::" + self + ">",
             "What time is it ?<Response:127.0.0.1:>", "What time is it ?<Response:127.0.0.1:70000>",
             "What time is it ?<Response:127.0.0.1:" + std::to_string(65536 + requester.port()) + ">"}) {
        // The log is cleared for each text so that waiting for exactly one "End" line ties that
        // line to the text just sent.
        clearLog();
        requester.send(text, port);
        ASSERT_TRUE(nettest::waitUntil([&] { return logCount("DataArrival_WhatTimeIsIt: End") == 1; }))
            << text;
    }
    EXPECT_EQ(requester.receive(std::chrono::milliseconds{200}), "");
    EXPECT_EQ(totalQueued(), 0);
}

TEST_F(EngineTest, ATextHoldingTheQuestionFurtherOnIsAMessage) {
    const quint16 port = bindRow(0);
    LoopbackPeer peer;
    peer.send("Hello. What time is it ?<Response:127.0.0.1:" + std::to_string(peer.port()) + ">", port);
    // The question counts only at the start of the text; here it comes later, so the whole
    // datagram is queued as an ordinary message and the time handler is never entered.
    ASSERT_TRUE(nettest::waitUntil([&] { return queued(1) == 1; }));
    EXPECT_EQ(logCount("DataArrival_WhatTimeIsIt"), 0);
    EXPECT_EQ(peer.receive(std::chrono::milliseconds{200}), "");
}

// The name server takes its time: the reply waits for it, and the road stays open meanwhile.
TEST_F(EngineTest, AQueryForANamedHostIsAnsweredOnceTheNameIsKnownAndOthersAreServedMeanwhile) {
    nettest::HeldNameServer server;
    const quint16 port = bindRow(0);
    LoopbackPeer named, plain;
    named.send("What time is it ?<Response:automation.example:" + std::to_string(named.port()) + ">", port);
    // The test waits until the lookup is actually held by the name server, so the plain query
    // below is handled while that name is still unresolved.
    ASSERT_TRUE(nettest::waitUntil([&] { return server.started.size() == 1; }));
    plain.send("What time is it ?<Response:127.0.0.1:" + std::to_string(plain.port()) + ">", port);
    EXPECT_EQ(plain.receive().substr(0, 16), "<Relaytone_Time:");
    plain.send("<NoStation:2>meanwhile", port);
    // A queued message arriving while the lookup is pending shows that the engine keeps serving
    // other traffic.
    ASSERT_TRUE(nettest::waitUntil([&] { return arrived("<NoStation:2>meanwhile", 2); }));
    EXPECT_EQ(named.receive(std::chrono::milliseconds{100}), "");
    // Only the plain query has been sent: only it has closed its lines.
    EXPECT_EQ(logCount("DataArrival_WhatTimeIsIt: Data sended: "), 1);
    EXPECT_EQ(logCount("DataArrival_WhatTimeIsIt: End"), 1);

    ASSERT_TRUE(server.answer("automation.example", 0));
    EXPECT_EQ(named.receive().substr(0, 16), "<Relaytone_Time:");
    const std::string resolved =
        "UDP: SocketWrenchUDPOut.Resolve: HostName changed to HostAddress: "
        "automation.example to 127.0.0.1";
    const std::string toNamed = "127.0.0.1:" + std::to_string(named.port());
    EXPECT_EQ(logCount(resolved), 1);
    EXPECT_EQ(logCount("UDP: SocketWrenchUDPOut.Connected to: " + toNamed), 1);
    // The named query's lines in their order: lookup, connect, write, then its own close.
    const std::vector<std::string> all = logLines("");
    std::vector<std::string> order;
    // Each log line adds every step it contains, in the order of the step list, so the result
    // records the order in which the steps were logged.
    for (const std::string& line : all)
        for (const std::string& step :
             {resolved, "Connected to: " + toNamed, "Data Sent to: " + toNamed,
              std::string("WhatTimeIsIt: Data sended: "), std::string("WhatTimeIsIt: End")})
            if (line.find(step) != std::string::npos) order.push_back(step);
    // The plain query's send and end come first. Then the named query resolves, connects and
    // writes, and only after the write does it log its own "Data sended" and "End".
    const std::vector<std::string> expected = {"WhatTimeIsIt: Data sended: ",
                                               "WhatTimeIsIt: End",
                                               resolved,
                                               "Connected to: " + toNamed,
                                               "Data Sent to: " + toNamed,
                                               "WhatTimeIsIt: Data sended: ",
                                               "WhatTimeIsIt: End"};
    EXPECT_EQ(order, expected);
}

// A name without an answer costs one lookup: its reply and the later ones are dropped with
// their lines, at once while the failure is remembered.
TEST_F(EngineTest, AQueryForANameThatGetsNoAnswerIsDroppedAndTheNameIsNotAskedAgainAtOnce) {
    nettest::HeldNameServer server(std::chrono::milliseconds{100});
    const quint16 port = bindRow(0);
    LoopbackPeer requester;
    const std::string query =
        "What time is it ?<Response:silent.example:" + std::to_string(requester.port()) + ">";
    requester.send(query, port);
    const std::string dropped = "Warning: UDP: SocketWrenchUDPOut.Resolve: 11002: ";
    // The first query's lookup must have failed and been logged once before the 20 repeats are
    // sent.
    ASSERT_TRUE(nettest::waitUntil([&] { return logCount(dropped) == 1; }));
    EXPECT_EQ(logCount("Err: UDP: SocketWrenchUDPOut.Connect: 11001: "), 1);
    for (int k = 0; k < 20; ++k) requester.send(query, port);
    // Each of the 21 queries logs its own drop warning, yet the name server saw only one lookup.
    // The repeats are dropped from the remembered failure, with nothing written to the network.
    ASSERT_TRUE(nettest::waitUntil([&] { return logCount(dropped) == 21; }));
    EXPECT_EQ(server.started.size(), 1u);
    EXPECT_EQ(logCount("Write"), 0);
    EXPECT_EQ(requester.receive(std::chrono::milliseconds{100}), "");
}
