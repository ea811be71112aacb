// The datagram channel under the socket controls, on real loopback sockets: what a change of
// peer leaves in the kernel, and the receiver's queue at its cap.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include "platform/net/Channel.h"
#include "platform/net/WinsockErrors.h"
#include "tests/platform/net/LoopbackPeer.h"

using nettest::LoopbackPeer;
using nettest::waitUntil;
using platform::net::Channel;
using platform::net::Datagram;

namespace {

// Waits until the kernel has something for the descriptor (a datagram or a refusal) without
// running the event loop, so it stays in the kernel instead of the channel's queue.
bool kernelHolds(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 3000) == 1;
}

bool kernelHoldsNothing(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

}  // namespace

TEST(Channel, AChangeOfPeerDropsWhatTheOldPeerSentOrRefusedStillInTheKernel) {
    const QHostAddress local(QHostAddress::LocalHost);
    QUdpSocket gone;
    ASSERT_TRUE(gone.bind(local, 0));
    const quint16 closedPort = gone.localPort();
    gone.close();
    LoopbackPeer talker, next;
    Channel out;

    ASSERT_EQ(out.connect(local, closedPort), 0);
    ASSERT_EQ(::send(out.descriptor(), "?", 1, 0), 1);
    ASSERT_TRUE(kernelHolds(out.descriptor()));  // the port unreachable came back
    out.close();

    ASSERT_EQ(out.connect(local, talker.port()), 0);
    talker.send("stale", out.localPort());
    ASSERT_TRUE(kernelHolds(out.descriptor()));
    out.close();

    ASSERT_EQ(out.connect(local, next.port()), 0);
    EXPECT_TRUE(kernelHoldsNothing(out.descriptor()));
    next.send("fresh", out.localPort());
    ASSERT_TRUE(kernelHolds(out.descriptor()));
    Datagram d;
    ASSERT_EQ(out.take(d, -1), 0);
    EXPECT_EQ(d.bytes.toStdString(), "fresh");
    EXPECT_EQ(d.senderPort, next.port());
    EXPECT_EQ(out.take(d, -1), platform::net::wsaWouldBlock) << d.bytes.toStdString();
}

TEST(Channel, AReceiverWhoseQueueReachedItsCapHearsAgainOnceItIsRead) {
    Channel in;
    ASSERT_EQ(in.bind(QHostAddress(QHostAddress::LocalHost), 0), 0);
    int raised = 0;
    in.onPending = [&] { ++raised; };  // reads nothing: what comes stays queued
    LoopbackPeer peer;
    // One at a time, each moved into the queue before the next, so no receive buffer overflows.
    const std::string block(65000, 'b');
    const int toFill = int(platform::net::kQueuedBytesLimit / qint64(block.size())) + 1;
    for (int k = 1; k <= toFill; ++k) {
        peer.send(block, in.localPort());
        ASSERT_TRUE(waitUntil([&] { return raised == k; })) << k;
    }
    // Full: the next one waits in the kernel, unread but not lost.
    peer.send("held", in.localPort());
    ASSERT_TRUE(kernelHolds(in.descriptor()));

    Datagram d;
    for (int k = 0; k < toFill; ++k) {
        ASSERT_EQ(in.take(d, -1), 0) << k;
        ASSERT_EQ(d.bytes.size(), qsizetype(block.size()));
    }
    ASSERT_EQ(in.take(d, -1), 0);
    EXPECT_EQ(d.bytes.toStdString(), "held");

    // Heard again: the next datagram raises the handler by itself.
    in.onPending = [&] {
        if (in.take(d, -1) == 0) ++raised;
    };
    peer.send("after", in.localPort());
    ASSERT_TRUE(waitUntil([&] { return raised == toFill + 1; }));
    EXPECT_EQ(d.bytes.toStdString(), "after");
}
