// The SMTP control against a real server that is slow, silent or drops the connection at one
// step: the bound ends the wait, a dropped connection fails at once, and the calling thread
// runs its events all along.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "platform/mail/Smtp.h"
#include "tests/platform/mail/SmtpPeer.h"
#include "tests/support/TempSite.h"

namespace {

using namespace std::chrono_literals;
using platform::mail::Failure;
using platform::mail::SmtpControl;

constexpr int32_t kTimedOut = 10060;

class SmtpFaults : public support::SiteTest {
protected:
    struct Outcome {
        Failure failure;
        qint64 elapsedMs = 0;
        int ticks = 0;  // of a 20 ms timer of the calling thread, during the send
        size_t delivered = 0;
        bool unanswered = false;  // the control says the server took the message unanswered
        std::string attached;     // the first delivered message's attachment
    };

    // One message to a server with the fault, the control bounded to `bound` seconds; with
    // `attachment`, a file of those bytes goes with it.
    Outcome send(const std::string& fault, int bound, std::function<bool()> keepWaiting = {},
                 const std::string& attachment = {}) {
        mailtest::SmtpPeer peer(drive.root() / ("smtp-" + std::to_string(++servers_)), mailtest::kAccount,
                                mailtest::kPassword, fault);
        SmtpControl smtp;
        smtp.HostName = peer.server();
        smtp.TimeoutSeconds = bound;
        smtp.KeepWaiting = std::move(keepWaiting);
        platform::mail::Message m;
        m.subject = "Relaytone actif";
        m.body = "Message: Relaytone actif\r\n";
        m.from = {"Aerolune", "no-reply@example.test"};
        m.to = {{"ops@example.test", "ops@example.test"}};
        if (!attachment.empty()) {
            std::ofstream(drive.root() / "attached.Log", std::ios::binary) << attachment;
            m.attachment = "C:\\attached.Log";
        }

        Outcome o;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&o] { ++o.ticks; });
        ticker.start(20);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(smtp.Connect());
        o.failure = smtp.Send(m);
        o.elapsedMs = clock.elapsed();
        o.unanswered = smtp.Unanswered();
        ticker.stop();
        std::this_thread::sleep_for(200ms);  // a message the server saves late is counted too
        const auto received = peer.received();
        o.delivered = received.size();
        if (!received.empty() && !received[0]["attachments"].toArray().isEmpty())
            o.attached = mailtest::bytes(received[0]["attachments"].toArray()[0].toObject());
        return o;
    }

private:
    int servers_ = 0;
};

TEST_F(SmtpFaults, ASlowServerAtAnyStepGetsTheMessageWhileTheCallerRunsItsEvents) {
    for (const char* fault : {"greeting:1", "MAIL:1", "DATA:1"}) {
        const Outcome o = send(fault, 10);
        EXPECT_FALSE(o.failure) << fault << ": " << o.failure.number << " " << o.failure.description;
        EXPECT_EQ(o.delivered, 1u) << fault;
        EXPECT_GE(o.elapsedMs, 900) << fault;
        EXPECT_GE(o.ticks, 20) << fault << ": the calling thread did not run its timers";
    }
}

// The bound is on a wait in which nothing moves: a relay that takes a big message slowly but
// steadily gets it whole, however long it takes.
TEST_F(SmtpFaults, ASlowRelayThatKeepsTakingTheMessageGetsItWholePastTheBound) {
    std::string log(1536 << 10, '\0');
    for (size_t i = 0; i < log.size(); ++i) log[i] = char(i * 7 % 251);
    const Outcome o = send("DATA:crawl", 2, {}, log);
    EXPECT_FALSE(o.failure) << o.failure.number << " " << o.failure.description;
    EXPECT_GT(o.elapsedMs, 3000) << "the relay was not slow enough to pass the bound";
    EXPECT_GE(o.ticks, o.elapsedMs / 20 / 2) << "the calling thread did not run its timers";
    ASSERT_EQ(o.delivered, 1u);
    EXPECT_TRUE(o.attached == log) << "the attachment arrived changed";
}

TEST_F(SmtpFaults, AMessageTheServerTookIsSentWhateverBecomesOfTheQuit) {
    for (const char* fault : {"QUIT:3", "QUIT:silent", "QUIT:drop"}) {
        const Outcome o = send(fault, 2);
        EXPECT_FALSE(o.failure) << fault << ": " << o.failure.number << " " << o.failure.description;
        EXPECT_EQ(o.delivered, 1u) << fault;
        EXPECT_LT(o.elapsedMs, 1500) << fault << ": the send waited for the QUIT";
    }
}

TEST_F(SmtpFaults, ASilentServerFailsAtTheBoundAndThereIsNoMessage) {
    for (const char* fault : {"greeting:silent", "MAIL:silent", "DATA:silent"}) {
        const Outcome o = send(fault, 2);
        EXPECT_EQ(o.failure.number, kTimedOut) << fault << ": " << o.failure.description;
        EXPECT_NE(o.failure.description.find("within 2 s"), std::string::npos) << o.failure.description;
        // Only a server that never greets may be a slow one or one that waits for TLS; only one
        // silent after the whole message may have taken it.
        EXPECT_EQ(
            o.failure.description.find("slow relay, or a port that expects TLS at once") != std::string::npos,
            std::string(fault) == "greeting:silent")
            << o.failure.description;
        const bool afterData = std::string(fault) == "DATA:silent";
        EXPECT_EQ(o.unanswered, afterData) << fault;
        EXPECT_EQ(o.failure.description.find("took the whole message") != std::string::npos, afterData)
            << o.failure.description;
        EXPECT_GE(o.elapsedMs, 1900) << fault;
        EXPECT_LT(o.elapsedMs, 4000) << fault;
        EXPECT_GE(o.ticks, 40) << fault << ": the calling thread did not run its timers";
        EXPECT_EQ(o.delivered, 0u) << fault;
    }
}

TEST_F(SmtpFaults, ARefusalBeforeOrAfterTheDataIsAFailureInTheServersWords) {
    struct Case {
        const char* fault;
        const char* description;
    };
    const Case cases[] = {
        {"MAIL:refuse", "554 5.7.1 Refused at MAIL by the test's filter"},
        // The 221 that answers the QUIT afterwards is no acceptance.
        {"DATA:refuse", "Message refused: 554 5.7.1 Refused at DATA by the test's filter"},
    };
    for (const Case& c : cases) {
        const Outcome o = send(c.fault, 10);
        EXPECT_EQ(o.failure.number, 554) << c.fault << ": " << o.failure.description;
        EXPECT_NE(o.failure.description.find(c.description), std::string::npos)
            << c.fault << ": " << o.failure.description;
        EXPECT_EQ(o.delivered, 0u) << c.fault;
    }
}

TEST_F(SmtpFaults, ADroppedConnectionFailsAtOnce) {
    for (const char* fault : {"greeting:drop", "MAIL:drop", "DATA:drop"}) {
        const Outcome o = send(fault, 30);
        EXPECT_TRUE(o.failure) << fault;
        EXPECT_NE(o.failure.number, kTimedOut) << fault << ": " << o.failure.description;
        EXPECT_LT(o.elapsedMs, 5000) << fault;
        EXPECT_EQ(o.delivered, 0u) << fault;
    }
}

// A relay that resets the connection while the message goes out: the system's words in the
// reason are English, whatever the operators' language.
TEST_F(SmtpFaults, TheSystemsReasonIsInEnglishUnderAnyLanguage) {
    QTcpServer relay;
    ASSERT_TRUE(relay.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&relay, &QTcpServer::newConnection, &relay, [&relay] {
        QTcpSocket* client = relay.nextPendingConnection();
        client->write("220 relay\r\n");
        auto inData = std::make_shared<bool>(false);
        QObject::connect(client, &QTcpSocket::readyRead, client, [client, inData] {
            if (*inData) {
                if (client->bytesAvailable() > 0) client->abort();  // unread bytes: a reset
                return;
            }
            while (client->canReadLine()) {
                const QByteArray command = client->readLine().left(4).toUpper();
                client->write(command == "DATA" ? "354 go on\r\n" : "250 OK\r\n");
                if (command == "DATA") *inData = true;
            }
        });
    });
    std::ofstream(drive.root() / "big.Log", std::ios::binary) << std::string(8 << 20, 'x');
    platform::mail::Message m;
    m.subject = "Relaytone envoi du Log";
    m.from = {"Aerolune", "no-reply@example.test"};
    m.to = {{"ops@example.test", "ops@example.test"}};
    m.attachment = "C:\\big.Log";
    SmtpControl smtp;
    smtp.HostName = "127.0.0.1:" + std::to_string(relay.serverPort());
    smtp.TimeoutSeconds = 10;
    const std::string before = ::setlocale(LC_MESSAGES, nullptr);
    ASSERT_NE(::setlocale(LC_MESSAGES, "fr_FR.UTF-8"), nullptr);
    ASSERT_FALSE(smtp.Connect());
    const Failure failure = smtp.Send(m);
    ::setlocale(LC_MESSAGES, before.c_str());
    EXPECT_NE(failure.number, kTimedOut) << failure.description;
    EXPECT_TRUE(failure.description.find("Connection reset by peer") != std::string::npos ||
                failure.description.find("Broken pipe") != std::string::npos)
        << failure.description;
}

TEST_F(SmtpFaults, TheProgramsEndCutsTheWaitShort) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    const Outcome o = send("DATA:silent", 30, [&] { return sinceStart.elapsed() < 500; });
    EXPECT_EQ(o.failure.number, platform::net::wsaInterrupted) << o.failure.description;
    EXPECT_LT(o.elapsedMs, 5000);
}

// A stop's limit bounds the whole send, however steadily the relay takes it.
TEST_F(SmtpFaults, AScopedLimitShortensEverySendWhileItLives) {
    {
        const platform::mail::ScopedSendLimit limit(2s);
        const platform::mail::ScopedSendLimit looser(20s);  // never lengthens a shorter one
        for (const char* fault : {"DATA:silent", "DATA:crawl"}) {
            const Outcome o = send(fault, 60, {}, std::string(1536 << 10, 'x'));
            EXPECT_EQ(o.failure.number, kTimedOut) << fault << ": " << o.failure.description;
            EXPECT_NE(o.failure.description.find("within 2 s"), std::string::npos) << o.failure.description;
            EXPECT_LT(o.elapsedMs, 4000) << fault;
        }
    }
    const Outcome after = send("DATA:1", 60);
    EXPECT_FALSE(after.failure) << after.failure.description;
}

}  // namespace
