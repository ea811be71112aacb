// The SocketWrench stand-in on real loopback sockets: bind, read events, cuts, errors, sends.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/net/SocketWrench.h"
#include "platform/net/WinsockErrors.h"
#include "tests/platform/net/HeldNameServer.h"
#include "tests/platform/net/LoopbackPeer.h"

using nettest::LoopbackPeer;
using nettest::waitUntil;
using platform::net::SocketWrench;

namespace {

constexpr int kUdp = SocketWrench::kProtocolUdp;

// Non-blocking is set before Bind because read events are raised only in that mode (see
// BlockingModeRaisesNoReadEvents); port 0 lets the system choose, and port() reads the choice
// back.
struct BoundReceiver {
    SocketWrench socket;
    BoundReceiver() {
        socket.setBlocking(false);
        EXPECT_EQ(socket.Bind("127.0.0.1", 0, kUdp), 0);
    }
    quint16 port() const { return quint16(socket.LocalPort()); }
};

}  // namespace

// Each datagram raises OnRead once; Read(…, 1024) returns at most 1024 bytes of the 1500. The byte
// 0xE9 comes out as the two-byte UTF-8 é, yet Read returns 4, counting bytes on the wire, not
// bytes given back.
TEST(SocketWrench, RaisesOneReadPerDatagramAndCutsLongOnes) {
    BoundReceiver r;
    std::vector<std::string> seen;
    r.socket.OnRead = [&] {
        std::string data;
        const int32_t n = r.socket.Read(data, 1024);
        seen.push_back(std::to_string(n) + ":" + data.substr(0, 8));
    };
    LoopbackPeer peer;
    peer.send("first", r.port());
    peer.send(std::string(1500, 'x'), r.port());
    peer.send("caf\xe9", r.port());  // Windows-1252 on the wire
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"5:first", "1024:xxxxxxxx", "4:caf\xc3\xa9"}));
    // RemoteAddress and RemotePort describe the sender of the datagram last read.
    EXPECT_EQ(r.socket.RemoteAddress(), "127.0.0.1");
    EXPECT_EQ(r.socket.RemotePort(), peer.port());
    // A raise with no datagram behind it would be seen before the next datagram's.
    peer.send("last", r.port());
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 4; }));
    // An extra raise would read nothing, return -1 and add an entry starting "-1:" ahead of
    // "4:last", breaking the comparison.
    EXPECT_EQ(seen, (std::vector<std::string>{"5:first", "1024:xxxxxxxx", "4:caf\xc3\xa9", "4:last"}));
}

// The handler sleeps without running events, so the datagrams arriving meanwhile may raise it only
// after it returns; deepest must stay 1 across all eight reads.
TEST(SocketWrench, NeverEntersAHandlerThatLetsNoEventsRunTwice) {
    BoundReceiver r;
    int depth = 0, deepest = 0, reads = 0;
    r.socket.OnRead = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        std::string data;
        r.socket.Read(data, 1024);
        ++reads;
        std::this_thread::sleep_for(std::chrono::milliseconds{30});  // busy, no events
        --depth;
    };
    LoopbackPeer peer;
    for (int i = 0; i < 4; ++i) peer.send("m" + std::to_string(i), r.port());
    // Arriving while the first handler is busy; only returning lets the next in.
    waitUntil([&] { return reads == 1; });
    for (int i = 4; i < 8; ++i) peer.send("m" + std::to_string(i), r.port());
    ASSERT_TRUE(waitUntil([&] { return reads == 8; }));
    EXPECT_EQ(deepest, 1);
}

// settle runs events inside the handler, so the three datagrams sent from within it raise nested
// reads before the first handler returns: all four are seen when settle ends, and depth reaches 2,
// each nested handler returning at once.
TEST(SocketWrench, AWaitInsideTheReadHandlerLetsTheDatagramsThatComeMeanwhileIn) {
    BoundReceiver r;
    LoopbackPeer peer;
    int depth = 0, deepest = 0;
    std::vector<std::string> seen;
    size_t seenWhenFirstReturned = 0;
    r.socket.OnRead = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        std::string data;
        r.socket.Read(data, 1024);
        seen.push_back(data);
        if (data == "first") {
            for (const char* next : {"second", "third", "fourth"}) peer.send(next, r.port());
            nettest::settle(std::chrono::milliseconds{300});  // a mail, a lookup, a box...
            seenWhenFirstReturned = seen.size();
        }
        --depth;
    };
    peer.send("first", r.port());
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(seenWhenFirstReturned, 4u) << "the datagrams waited for the handler's wait to end";
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "third", "fourth"}));
    EXPECT_EQ(deepest, 2);
}

TEST(SocketWrench, HandlersThatEachWaitAreNestedOnlyDownToTheBound) {
    BoundReceiver r;
    LoopbackPeer peer;
    int depth = 0, deepest = 0, reads = 0;
    std::string lastRead;
    // Each handler sends the next datagram and then waits, so each read would nest inside the one
    // before; deepest equal to kMaxNestedReads shows the bound is reached but never passed, and
    // twelve reads show that held datagrams are still delivered once outer handlers return.
    r.socket.OnRead = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        std::string data;
        r.socket.Read(data, 1024);
        lastRead = data;
        if (++reads < 12) peer.send("next", r.port());
        nettest::settle(std::chrono::milliseconds{40});  // the handler's own wait
        --depth;
    };
    peer.send("first", r.port());
    // depth == 0 makes sure every nested handler has unwound before "last" is sent.
    ASSERT_TRUE(waitUntil([&] { return reads == 12 && depth == 0; }));
    // A raise with no datagram behind it would be seen before the next datagram's.
    peer.send("last", r.port());
    ASSERT_TRUE(waitUntil([&] { return lastRead == "last"; }));
    // 13 is the chain's 12 plus "last"; any extra raise would be one more Read and one more count.
    EXPECT_EQ(reads, 13);
    EXPECT_EQ(deepest, platform::net::kMaxNestedReads);
}

// The datagram stays unread in the socket; it raises the handler once, and settle shows no repeat
// while it is still there.
TEST(SocketWrench, AHandlerThatReadsNothingIsNotRaisedInALoop) {
    BoundReceiver r;
    int raised = 0;
    r.socket.OnRead = [&] { ++raised; };
    LoopbackPeer peer;
    peer.send("left alone", r.port());
    ASSERT_TRUE(waitUntil([&] { return raised == 1; }));
    nettest::settle();
    EXPECT_EQ(raised, 1);
}

// Without setBlocking(false) no handler runs, yet the datagram is kept: Read returns its single
// byte.
TEST(SocketWrench, BlockingModeRaisesNoReadEvents) {
    SocketWrench s;
    ASSERT_EQ(s.Bind("127.0.0.1", 0, kUdp), 0);
    int raised = 0;
    s.OnRead = [&] { ++raised; };
    LoopbackPeer peer;
    peer.send("x", quint16(s.LocalPort()));
    nettest::settle();
    EXPECT_EQ(raised, 0);
    std::string data;
    EXPECT_EQ(s.Read(data, 1024), 1);
}

TEST(SocketWrench, InjectedReadErrorFailsOnlyTheNextRead) {
    // A fresh receiver for each code: Read fails once with the injected code and empties data even
    // though a datagram is waiting; the next successful Read gets it and resets LastError to 0.
    for (const int32_t injected : {10054, 10035}) {
        BoundReceiver r;
        LoopbackPeer peer;
        peer.send("after", r.port());
        r.socket.failNextRead(injected);
        std::string data = "stale";
        EXPECT_EQ(r.socket.Read(data, 1024), -1);
        EXPECT_EQ(r.socket.LastError(), injected);
        EXPECT_FALSE(r.socket.LastErrorString().empty());
        EXPECT_TRUE(data.empty());
        // Polled, since the datagram may still be on its way; the injected failure was spent on
        // the first call.
        ASSERT_TRUE(waitUntil([&] { return r.socket.Read(data, 1024) == 5; }));
        EXPECT_EQ(data, "after");
        EXPECT_EQ(r.socket.LastError(), 0);
    }
}

TEST(SocketWrench, ReadWithNothingPendingWouldBlock) {
    BoundReceiver r;
    std::string data;
    EXPECT_EQ(r.socket.Read(data, 1024), -1);
    EXPECT_EQ(r.socket.LastError(), 10035);
}

// Each failing Bind returns the code, leaves it in LastError and leaves the socket closed. Only
// numeric IPv4 text resolves, so a name, "127.1" or empty text gives 11001 while "::1" gives
// 10049; out-of-range ports are refused instead of being reduced, since 65536 + p taken modulo
// 65536 would land on the busy port p.
TEST(SocketWrench, BindFailuresGiveWinsockNumbers) {
    BoundReceiver busy;
    struct Case {
        std::string address;
        int64_t port;
        int32_t error;
    };
    const Case cases[] = {
        {"127.0.0.1", busy.port(), 10048},  // port in use
        {"192.0.2.1", 0, 10049},            // not an address of this machine
        {"localhost", 0, 11001},            // a name: resolved first, never here
        {"no-such-host.invalid", 0, 11001},
        {"300.1.1.1", 0, 11001},  // not an address
        {"127.1", 0, 11001},
        {"::1", 0, 10049},
        {"127.0.0.1", 65536 + busy.port(), 10049},  // never wrapped onto the busy port
        {"127.0.0.1", -1, 10049},
        {"", 0, 11001},
    };
    for (const Case& c : cases) {
        SocketWrench s;
        EXPECT_EQ(s.Bind(c.address, c.port, kUdp), c.error) << c.address << ":" << c.port;
        EXPECT_EQ(s.LastError(), c.error);
        EXPECT_TRUE(s.IsClosed());
    }
}

// Spaces around the address are trimmed, LocalAddress gives the dotted form, and the receive
// buffer holds at least 1 << 20 = 1,048,576 bytes.
TEST(SocketWrench, KeepsAMegabyteOfReceiveBuffer) {
    SocketWrench s;
    ASSERT_EQ(s.Bind(" 127.0.0.1 ", 0, kUdp), 0);
    EXPECT_EQ(s.LocalAddress(), "127.0.0.1");
    EXPECT_GE(s.ReceiveBufferSize(), 1 << 20);
}

// A second Disconnect on a closed socket still returns 0; binding the same port right after shows
// the port was released at once.
TEST(SocketWrench, DisconnectFreesThePortAtOnce) {
    BoundReceiver r;
    const quint16 port = r.port();
    EXPECT_FALSE(r.socket.IsClosed());
    EXPECT_EQ(r.socket.Disconnect(), 0);
    EXPECT_TRUE(r.socket.IsClosed());
    EXPECT_EQ(r.socket.Disconnect(), 0);
    SocketWrench again;
    EXPECT_EQ(again.Bind("127.0.0.1", port, kUdp), 0);
}

// The name is trimmed like Bind's address; the callback never runs inside Resolve, and its result
// is also left in LastError.
TEST(SocketWrench, ResolvesNamesLaterToDottedAddresses) {
    SocketWrench s;
    struct Case {
        std::string name;
        int32_t result;
        std::string address;
    };
    const Case cases[] = {{" localhost ", 0, "127.0.0.1"}, {"no-such-host.invalid", 11001, ""}};
    for (const Case& c : cases) {
        std::optional<std::pair<int32_t, std::string>> answer;
        s.Resolve(c.name,
                  [&](int32_t result, const std::string& address) { answer.emplace(result, address); });
        EXPECT_FALSE(answer) << c.name;
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); })) << c.name;
        EXPECT_EQ(answer->first, c.result);
        EXPECT_EQ(answer->second, c.address);
        EXPECT_EQ(s.LastError(), c.result);
    }
}

TEST(SocketWrench, ADisconnectOrAnotherResolveDropsTheAnswerOfALookupUnderWay) {
    nettest::HeldNameServer server;
    SocketWrench s;
    std::vector<std::string> answers;
    const auto note = [&](int32_t, const std::string& address) { answers.push_back(address); };
    s.Resolve("first.example", note);
    s.Resolve("second.example", note);
    EXPECT_TRUE(server.answer("first.example", 0, QHostAddress("192.0.2.1")));
    EXPECT_TRUE(server.answer("second.example", 0, QHostAddress("192.0.2.2")));
    s.Resolve("third.example", note);
    s.Disconnect();
    EXPECT_TRUE(server.answer("third.example", 0, QHostAddress("192.0.2.3")));
    EXPECT_EQ(answers, std::vector<std::string>{"192.0.2.2"});
}

TEST(SocketWrench, ConnectedSocketWritesTheFirstCharactersToItsPeer) {
    LoopbackPeer peer;
    SocketWrench out;
    ASSERT_EQ(out.Connect("127.0.0.1", peer.port(), kUdp), 0);
    EXPECT_FALSE(out.IsClosed());
    // The count is in characters of the UTF-8 text: 4 takes "déjà", whose é and à become one byte
    // each on the wire, so the peer gets 4 bytes; a 1500-character text with a count of 1024 sends
    // 1024 bytes.
    EXPECT_EQ(out.Write("d\xc3\xa9j\xc3\xa0 vu", 4), 4);  // UTF-8 inside, 1252 on the wire
    EXPECT_EQ(peer.receive(), "d\xe9j\xe0");
    EXPECT_EQ(out.Write(std::string(1500, 'y'), 1024), 1024);
    EXPECT_EQ(peer.receive().size(), 1024u);
}

// Ports outside 1 to 65535, 0 included, fail with 10049 and leave the socket closed, so a Write
// afterwards fails with 10057; an empty address gives 11001 as in Bind.
TEST(SocketWrench, ConnectRefusesPortsItCannotReach) {
    for (const int64_t port : {int64_t(0), int64_t(-5), int64_t(65536), int64_t(70000)}) {
        SocketWrench out;
        EXPECT_EQ(out.Connect("127.0.0.1", port, kUdp), 10049) << port;
        EXPECT_TRUE(out.IsClosed());
        EXPECT_EQ(out.Write("x", 1), -1);
        EXPECT_EQ(out.LastError(), 10057);
    }
    SocketWrench named;
    EXPECT_EQ(named.Connect("", 5000, kUdp), 11001);
}

TEST(SocketWrench, APeerThatRefusesIsAResetConnectionNotAnInvalidArgument) {
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();  // nobody listens there any more: the kernel answers port unreachable
    platform::net::SocketWrench sender;
    std::vector<int32_t> events;
    sender.OnError = [&](int32_t code, const std::string&) { events.push_back(code); };
    ASSERT_EQ(sender.Connect("127.0.0.1", port, platform::net::SocketWrench::kProtocolUdp), 0);
    // The refusal comes back on the next write or, when the receive side read it first, as the
    // error event: either way as Winsock's reset, never as an invalid argument.
    int32_t written = 0;
    // Up to 50 writes 20 ms apart, about a second, stopping at the first failed write or the first
    // error event, whichever path the refusal takes.
    for (int attempt = 0; attempt < 50 && written != -1 && events.empty(); ++attempt) {
        written = sender.Write("What time is it ?", 17);
        // A condition that never holds makes waitUntil simply run events for 20 ms.
        waitUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    if (written == -1) {
        EXPECT_EQ(sender.LastError(), 10054);
        EXPECT_EQ(sender.LastErrorString(), "Connection reset by peer");
    } else {
        ASSERT_FALSE(events.empty()) << "the refusal was never reported";
        EXPECT_EQ(events.front(), 10054);
    }
    for (const int32_t code : events) EXPECT_NE(code, 10022);
}

// Three rounds show that Disconnect clears what an old peer left: neither the refusal from the
// closed port nor talker's unread datagram may surface while connected to next.
TEST(SocketWrench, ASenderMovedToAnotherPeerForgetsWhatTheOldOneSentOrRefused) {
    QUdpSocket gone;
    ASSERT_TRUE(gone.bind(QHostAddress::LocalHost, 0));
    const quint16 closedPort = gone.localPort();
    gone.close();
    LoopbackPeer talker, next;
    SocketWrench out;
    out.setBlocking(false);
    int refusals = 0, arrivals = 0;
    out.OnError = [&](int32_t, const std::string&) { ++refusals; };
    out.OnRead = [&] { ++arrivals; };
    for (int round = 0; round < 3; ++round) {
        // A peer that refuses (its port unreachable comes back to this socket)...
        ASSERT_EQ(out.Connect("127.0.0.1", closedPort, kUdp), 0);
        out.Write("What time is it ?", 17);
        ASSERT_TRUE(waitUntil([&] { return refusals == round + 1; })) << round;
        ASSERT_EQ(out.Disconnect(), 0);
        // ...then one that talks back and is left unread...
        ASSERT_EQ(out.Connect("127.0.0.1", talker.port(), kUdp), 0);
        talker.send("stale", quint16(out.LocalPort()));
        ASSERT_TRUE(waitUntil([&] { return arrivals == round + 1; })) << round;
        ASSERT_EQ(out.Disconnect(), 0);
        // ...and the next peer gets its datagram, and nothing of theirs is read as its own.
        ASSERT_EQ(out.Connect("127.0.0.1", next.port(), kUdp), 0) << round;
        // A full 18-byte write shows that the earlier refusal was not left to fail this send.
        EXPECT_EQ(out.Write("<Relaytone_Time:x>", 18), 18) << round << ": " << out.LastError();
        EXPECT_EQ(next.receive(), "<Relaytone_Time:x>") << round;
        std::string data;
        // -1 with 10035 shows talker's stale datagram did not survive the Disconnect and Connect.
        EXPECT_EQ(out.Read(data, 1024), -1) << round << ": " << data;
        EXPECT_EQ(out.LastError(), 10035);
        ASSERT_EQ(out.Disconnect(), 0);
    }
}
