// A wait that starts inside a receiving handler (a mail to a slow server, as an error report
// sends one) keeps no station waiting: its own socket and the others answer meanwhile.
#include <cstdlib>

#include <QTimer>

#include "tests/engine/EngineFixture.h"
#include "tests/platform/mail/SmtpPeer.h"

using enginetest::EngineTest;
using nettest::LoopbackPeer;

namespace {

std::string timeQuery(quint16 replyPort) {
    return "What time is it ?<Response:127.0.0.1:" + std::to_string(replyPort) + ">";
}

}  // namespace

TEST_F(EngineTest, AMailSentFromInsideAReadHandlerLeavesEveryStationAnswered) {
    mailtest::SmtpPeer slow(drive.root() / "smtp", mailtest::kAccount, mailtest::kPassword, "DATA:2");
    ::setenv("AL3_SMTP_SERVER", slow.server().c_str(), 1);
    const quint16 own = bindRow(0), other = bindRow(1);
    bool mailUnderWay = false, mailed = false;
    engine().SocketWrenchUDPIn[0].OnRead = [&] {
        engine().SocketWrenchUDPIn_OnRead(0);
        if (mailed) return;
        mailed = mailUnderWay = true;
        engine().EnvoiMail(false, "ops@example.test", "Alerte", "", false);
        mailUnderWay = false;
    };
    LoopbackPeer automation, neighbour;
    bool asked = false, ownAnswered = false, otherAnswered = false;
    // Once the mail is under way, both stations ask the time; their answers count only while
    // it still is.
    QTimer duringTheMail;
    QObject::connect(&duringTheMail, &QTimer::timeout, &duringTheMail, [&] {
        if (!mailUnderWay) return;
        if (!asked) {
            asked = true;
            automation.send(timeQuery(automation.port()), own);
            neighbour.send(timeQuery(neighbour.port()), other);
            return;
        }
        const auto answered = [](LoopbackPeer& peer) {
            return peer.receive(std::chrono::milliseconds{0}).starts_with("<Relaytone_Time:");
        };
        if (!ownAnswered) ownAnswered = answered(automation);
        if (!otherAnswered) otherAnswered = answered(neighbour);
    });
    duringTheMail.start(10);
    automation.send("<NoStation:1>first", own);
    ASSERT_TRUE(nettest::waitUntil([&] { return mailed && !mailUnderWay; }, std::chrono::seconds{10}));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(ownAnswered) << "the station whose handler waits was kept waiting";
    EXPECT_TRUE(otherAnswered) << "another station was kept waiting";
    EXPECT_EQ(slow.received().size(), 1u);
    ::unsetenv("AL3_SMTP_SERVER");
}
