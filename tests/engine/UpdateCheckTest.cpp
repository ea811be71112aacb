// The update check against real HTTP servers on loopback: verdicts, refused answers, pages that
// are no answer, answers too large, endless or cut short, silence past the minute and servers
// that cannot be reached.
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>

#include "engine/UpdateCheck.h"
#include "foundation/FileVersions.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "settings/FrmSetupPeripherique.h"
#include "tests/e2e/support/TimeProbe.h"
#include "tests/engine/WebFixture.h"
#include "tests/platform/http/LoopbackHttpServer.h"
#include "tests/platform/http/PythonHttpServer.h"
#include "tests/platform/http/WaitFor.h"

namespace {

namespace dialogs = platform::dialogs;

// Only the first item's Lib1 counts; the verdict tests show the version given here and never the
// second item's 9999.9999.
std::string answerWith(const std::string& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><items><item><Id>7</Id><Lib1>" + version +
           "</Lib1></item><item><Lib1>9999.9999</Lib1></item></items></response>\n";
}

// A well-formed page that is not the service's answer, which the check logs as "an HTML page".
const std::string kHtmlPage =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
    "Strict//EN\">\n<html><body>Maintenance</body></html>\n";

class UpdateCheckTest : public webtest::EngineWindowTest {
protected:
    void SetUp() override {
        EngineWindowTest::SetUp();
        // The running version is the first nine characters of the application version. The verdict
        // test reads the first four of these as a year.
        running = Lib_Systeme::VersionApplication().substr(0, 9);
    }
    void TearDown() override {
        ::unsetenv("AL3_VERSION_SERVICE");
        EngineWindowTest::TearDown();
    }
    void serviceAt(const std::string& base) { ::setenv("AL3_VERSION_SERVICE", base.c_str(), 1); }
    // Where the check's reply file would be. Every test expects it to be gone once the check ends,
    // whatever the outcome.
    std::filesystem::path answerFile() const { return drive.host(engine::kVersionReplyFile); }
    // What the check asked, as "kind|title|text".
    std::vector<std::string> asked() const {
        std::vector<std::string> lines;
        for (const auto& a : dialogs::asked())
            lines.push_back(std::string(a.kind == dialogs::Kind::Task ? "task" : "box") + "|" + a.title +
                            "|" + a.text);
        return lines;
    }
    std::string box(const std::string& text) const { return "box|" + webtest::kCaption + "|" + text; }
    // For example, latest "2099.0101" builds "task|<caption>|Dernière version disponible:
    // 2099.0101\nVotre version: <running>\n<text>".
    std::string verdict(const std::string& latest, const std::string& text) const {
        return "task|" + webtest::kCaption + "|Dernière version disponible: " + latest +
               "\nVotre version: " + running + "\n" + text;
    }

    std::string running;
};

TEST_F(UpdateCheckTest, TheVerdictComparesTheServicesVersionWithTheRunningOneAsText) {
    const int year = std::stoi(running.substr(0, 4));
    struct Case {
        std::string latest;
        std::string verdict;
    };
    // Versions are compared as text. A longer text with the same start (running + ".2359") is
    // greater, so the user is told they are not up to date. A shorter prefix (the first 7
    // characters) is smaller, so they are up to date.
    const std::vector<Case> cases = {
        {std::to_string(year + 1) + ".0101", "Vous n'êtes pas à jour"},
        {running, "Vous êtes à jour"},
        {running + ".2359", "Vous n'êtes pas à jour"},  // longer, same start: greater as text
        {running.substr(0, 7), "Vous êtes à jour"},     // shorter: smaller as text
        {std::to_string(year - 1) + ".1231", "Vous êtes à jour"},
    };
    webtest::LoopbackHttpServer server;
    serviceAt(server.base());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latest);
        dialogs::reset();
        // The server's answer is reset for each case, so each check reads the answer meant for its
        // own case.
        server.answer("HTTP/1.1 200 OK", answerWith(c.latest));
        engine().Web_VerificationDerniereVersion();
        EXPECT_EQ(asked(), std::vector<std::string>{verdict(c.latest, c.verdict)});
        EXPECT_EQ(logCount("Web: Last version: " + c.latest + " |Running: " + running +
                           " |Sub: Frm_MainBis:Web_VerificationDerniereVersion"),
                  1);
        EXPECT_FALSE(std::filesystem::exists(answerFile()));
    }
    // One HTTP request is made per check; there are no retries or extra fetches.
    ASSERT_EQ(server.requests().size(), cases.size());
    EXPECT_EQ(server.requests()[0], "GET /IAL/DROITS/radio.php?_method=getByIdLocal&IdLocal=" +
                                        engine::kApplicationKey + " HTTP/1.1");
    EXPECT_EQ(engine::kApplicationKey.size(), 34u);
    EXPECT_EQ(engine().TaskDialog.hWndParent, 4242);
    EXPECT_EQ(engine().TaskDialog.DefaultButton, engine::IDOK);
}

// The service's texts reach the log on their own line, whatever they hold.
TEST_F(UpdateCheckTest, ALineBreakInTheServicesVersionIsShownNotWritten) {
    webtest::LoopbackHttpServer server;
    serviceAt(server.base());
    // The XML entities decode to a carriage return and a line feed. The log shows these as <CRLF>,
    // so the text after them stays on the same line and cannot pose as a separate log line.
    server.answer("HTTP/1.1 200 OK", answerWith("2099.0101&#13;&#10;15:00:00:000 : : : :    :Err: forged"));
    engine().Web_VerificationDerniereVersion();
    EXPECT_EQ(logCount("Web: Last version: 2099.0101<CRLF>15:00:00:000 : : : :    :Err: forged |Running: "),
              1);
    EXPECT_EQ(logCount("\n"), 0);
    EXPECT_EQ(logCount("\r"), 0);
}

TEST_F(UpdateCheckTest, PythonsServerAnsweringTheFileIsAnAnswerLikeAnyOther) {
    const std::filesystem::path folder = drive.root() / "served";
    std::filesystem::create_directories(folder / "IAL" / "DROITS");
    // The file sits at the path the check requests, so a plain static file server answers the
    // check with it.
    std::ofstream(folder / "IAL" / "DROITS" / "radio.php") << answerWith(running);
    webtest::PythonHttpServer server(folder);
    ASSERT_NE(server.port(), 0);
    serviceAt(server.base());
    engine().Web_VerificationDerniereVersion();
    EXPECT_EQ(asked(), std::vector<std::string>{verdict(running, "Vous êtes à jour")});
}

TEST_F(UpdateCheckTest, AnAnswerThatIsNoVersionShowsTheRequestErrorAndSaysWhyInTheLog) {
    struct Case {
        std::string status;
        std::string body;
        std::string shown;
        std::string logged;
    };
    // A status other than 200 is shown in the box even when the body is a valid answer. A 200 with
    // an unreadable body shows the box with nothing after the colon and gives the reason only in
    // the log.
    const std::vector<Case> cases = {
        {"HTTP/1.1 404 Not Found", answerWith("2099.0101"),
         "Erreur sur la requête lancée: HTTP/1.1 404 Not Found",
         "Err: Web: Last version: HTTP/1.1 404 Not Found"},
        {"HTTP/1.1 503 Service Unavailable", "",
         "Erreur sur la requête lancée: HTTP/1.1 503 Service Unavailable",
         "Err: Web: Last version: HTTP/1.1 503 Service Unavailable"},
        {"HTTP/1.1 200 OK", kHtmlPage,
         "Erreur sur la requête lancée: ", "Err: Web: Last version: answer not readable: an HTML page"},
        {"HTTP/1.1 200 OK",
         "<response><error><type>Auth</type><message>Unknown "
         "key</message><errorcode>12</errorcode></error></response>",
         "Erreur sur la requête lancée: ",
         "Err: Web: Last version: answer not readable: the service's error: AuthUnknown key12"},
        {"HTTP/1.1 200 OK", "version=2099.0101",
         "Erreur sur la requête lancée: ", "Err: Web: Last version: answer not readable: not XML"},
        {"HTTP/1.1 200 OK", "<response><items></items></response>", "Erreur sur la requête lancée: ",
         "Err: Web: Last version: answer not readable: no version in the answer"},
    };
    webtest::LoopbackHttpServer server;
    serviceAt(server.base());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status + " " + c.body);
        dialogs::reset();
        server.answer(c.status, c.body);
        engine().Web_VerificationDerniereVersion();
        EXPECT_EQ(asked(), std::vector<std::string>{box(c.shown)});
        EXPECT_EQ(logCount(c.logged), 1);
        EXPECT_FALSE(std::filesystem::exists(answerFile()));
    }
}

TEST_F(UpdateCheckTest, AnAnswerTooLargeEndlessOrCutIsTheRequestErrorTimeRepliesGoOnAndTheNextCheckWorks) {
    struct Case {
        QStringList how;
        std::string shown;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {{"huge", "52428800"},
         "Erreur sur la requête lancée: ",
         "Err: Web: Last version: answer not readable: answer larger than 65536 bytes |Sub: "},
        {{"endless-body"},
         "Erreur sur la requête lancée: ",
         "Err: Web: Last version: answer not readable: answer larger than 65536 bytes |Sub: "},
        {{"endless-header"},
         "Connexion perdue ou délai TimeOut dépassé.",
         "Err: Web: Last version: Connection lost: answer header larger than 16384 bytes |Sub: "},
        {{"cut"},
         "Erreur sur la requête lancée: ",
         "Err: Web: Last version: answer not readable: transfer closed with 100 bytes remaining to read"},
    };
    FrmSetupPeripherique::get();
    // A UDP row is bound and probed with time requests, so the test can measure whether time
    // replies keep coming while the HTTP check waits.
    engine().BindSocketWrenchUDPIn(0, "127.0.0.1", 0, "test");
    e2e::TimeProbe probe(uint16_t(engine().SocketWrenchUDPIn[0].LocalPort()));
    // The first probe must be answered before any check starts, so that a silent probe later
    // cannot come from a socket that was never ready.
    ASSERT_TRUE(webtest::waitFor([&] { return !probe.samples().empty() && probe.samples()[0].answered; }));
    webtest::LoopbackHttpServer good;
    later(30000, [] { platform::clock::advance(std::chrono::hours(1)); });  // a failing test ends
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how.join(' ').toStdString());
        webtest::PythonHttpServer bad(c.how);
        ASSERT_NE(bad.port(), 0);
        serviceAt(bad.base());
        dialogs::reset();
        // The log builds up across cases, so the count is taken before the check and must rise by
        // exactly one.
        const int logged = logCount(c.logged);
        const auto from = e2e::TimeProbe::Clock::now();
        engine().Web_VerificationDerniereVersion();
        const auto to = e2e::TimeProbe::Clock::now();
        EXPECT_EQ(asked(), std::vector<std::string>{box(c.shown)});
        EXPECT_EQ(logCount(c.logged), logged + 1);
        EXPECT_FALSE(std::filesystem::exists(answerFile()));
        // Far above a reply's usual time, far below a freeze.
        EXPECT_LT(probe.longestWaitMs(from, to), 500.0);

        dialogs::reset();
        // Pointing the check at a working server right after each failure shows that the failure
        // left nothing behind that blocks the next check.
        serviceAt(good.base());
        good.answer("HTTP/1.1 200 OK", answerWith(running));
        const size_t asks = good.requests().size();
        engine().Web_VerificationDerniereVersion();
        EXPECT_EQ(good.requests().size(), asks + 1);
        EXPECT_EQ(asked(), std::vector<std::string>{verdict(running, "Vous êtes à jour")});
    }
}

TEST_F(UpdateCheckTest, SilencePastTheMinuteGivesTheTimeOutMessageOnlyAndNoAnswerFile) {
    // A stale reply file is written first, so the final check shows that a timed-out check removes
    // it too.
    std::ofstream(answerFile()) << answerWith("2099.0101");  // left by an earlier run
    webtest::LoopbackHttpServer server;
    server.stayMute();
    serviceAt(server.base());
    std::vector<std::string> askedAtTheMinute;
    // At exactly 60000 ms no message may have been shown yet; the timeout fires only once the
    // extra 1 ms passes the minute.
    later(400, [&] { platform::clock::advance(std::chrono::milliseconds(60000)); });
    later(800, [&] {
        askedAtTheMinute = asked();
        platform::clock::advance(std::chrono::milliseconds(1));
    });
    later(10000, [] { platform::clock::advance(std::chrono::hours(1)); });  // a failing test ends
    engine().Web_VerificationDerniereVersion();
    EXPECT_TRUE(askedAtTheMinute.empty());
    EXPECT_EQ(asked(), std::vector<std::string>{
                           box("Délai d'attente trop long. Veuillez vérifier votre connexion Internet.")});
    EXPECT_EQ(logCount("Err: Web: Last version: no answer within 60000 ms |Sub: "
                       "Frm_MainBis:Web_VerificationDerniereVersion"),
              1);
    EXPECT_FALSE(std::filesystem::exists(answerFile()));
    // The HTTP client is idle again, while the two flags are pinned as they stand after a timeout.
    EXPECT_FALSE(engine().clHttp.Busy());
    EXPECT_TRUE(engine().HttpRequeteEnCours);
    EXPECT_FALSE(engine().HttpReponseRecue);
}

TEST_F(UpdateCheckTest, ACheckAskedDuringTheWaitIsRefusedAndTheFirstGetsItsAnswer) {
    webtest::LoopbackHttpServer server;
    server.stayMute();
    serviceAt(server.base());
    std::vector<std::string> askedBySecond;
    // The second check is started from inside the first one's wait; it must return at once without
    // showing anything.
    later(300, [&] {
        engine().Web_VerificationDerniereVersion();  // the menu entry chosen again
        askedBySecond = asked();
    });
    later(600, [&] { server.answerWaiting("HTTP/1.1 200 OK", answerWith(running)); });
    later(10000, [] { platform::clock::advance(std::chrono::hours(1)); });  // a failing test ends
    engine().Web_VerificationDerniereVersion();
    EXPECT_TRUE(askedBySecond.empty());
    EXPECT_EQ(asked(), std::vector<std::string>{verdict(running, "Vous êtes à jour")});
    // The refused check never reached the server.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(logCount("Warning: Web: Last version: a check is already under way, this one is "
                       "refused |Sub: Frm_MainBis:Web_VerificationDerniereVersion"),
              1);
    EXPECT_FALSE(std::filesystem::exists(answerFile()));

    // Once it is over, the next check runs again.
    dialogs::reset();
    // A second check succeeding here shows that the refusal did not leave the check locked.
    server.answer("HTTP/1.1 200 OK", answerWith(running));
    engine().Web_VerificationDerniereVersion();
    EXPECT_EQ(asked(), std::vector<std::string>{verdict(running, "Vous êtes à jour")});
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(UpdateCheckTest, TheProgramEndingDuringTheWaitEndsTheCheckWithoutABox) {
    std::ofstream(answerFile()) << answerWith("2099.0101");
    webtest::LoopbackHttpServer server;
    server.stayMute();
    serviceAt(server.base());
    // The shut-down ends with this, from inside the check's wait; the clock stands still.
    later(400, [] { QCoreApplication::exit(0); });
    engine().Web_VerificationDerniereVersion();
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(logCount("Err: Web: Last version: the program ended before the answer |Sub: "
                       "Frm_MainBis:Web_VerificationDerniereVersion"),
              1);
    EXPECT_FALSE(std::filesystem::exists(answerFile()));
    EXPECT_FALSE(engine().clHttp.Busy());
    // The fixture needs running event loops again.
    later(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TEST_F(UpdateCheckTest, AServerThatCannotBeReachedOrHangsUpIsALostConnection) {
    webtest::LoopbackHttpServer hangingUp;
    hangingUp.hangUp();
    // A port with nothing listening and a server that accepts and then hangs up both end in the
    // same lost-connection box.
    const std::vector<std::string> bases = {"http://127.0.0.1:" + std::to_string(webtest::closedPort()),
                                            hangingUp.base()};
    later(10000, [] { platform::clock::advance(std::chrono::hours(1)); });
    for (const std::string& base : bases) {
        SCOPED_TRACE(base);
        dialogs::reset();
        serviceAt(base);
        engine().Web_VerificationDerniereVersion();
        EXPECT_EQ(asked(), std::vector<std::string>{box("Connexion perdue ou délai TimeOut dépassé.")});
        // &base - &bases[0] is the case index, so the count is 1 after the first base and 2 after
        // the second.
        EXPECT_EQ(logCount("Err: Web: Last version: Connection lost: "), int(&base - &bases[0]) + 1);
        EXPECT_FALSE(std::filesystem::exists(answerFile()));
        EXPECT_FALSE(engine().clHttp.Busy());
    }
}

TEST_F(UpdateCheckTest, TheOtherRequestControlsReportTheirAnswers) {
    struct Case {
        bool requested;
        std::string status;
        bool ok;
        std::string message;
    };
    // A 301 with a Location header counts as OK with no message. A 404 sets the message only when
    // a request was marked as under way; when none was, no flag is set at all.
    const std::vector<Case> cases = {
        {true, "HTTP/1.1 200 OK", true, ""},
        {true, "HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1:1/", true, ""},
        {true, "HTTP/1.1 404 Not Found", false, "HTTP/1.1 404 Not Found"},
        {false, "HTTP/1.1 404 Not Found", false, ""},
    };
    webtest::LoopbackHttpServer server;
    Frm_MainBis& window = engine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The flags are set before each Get because the response handler reads
        // HttpRKRequeteEnCours and writes the other flags only when it is true.
        window.HttpRKRequeteEnCours = c.requested;
        window.HttpRKReponseRecue = window.HttpRKReponseOK = false;
        window.HttpRKMessageErreur.clear();
        server.answer(c.status, "");
        std::string file = "C:\\rk.txt";
        window.clHttpRK.Get(server.base() + "/rk", file);
        // The flags are checked only once the control is no longer busy, that is, after its
        // response handler has run.
        ASSERT_TRUE(webtest::waitFor([&] { return !window.clHttpRK.Busy(); }));
        EXPECT_EQ(window.HttpRKReponseRecue, c.requested);
        EXPECT_EQ(window.HttpRKReponseOK, c.ok);
        EXPECT_EQ(window.HttpRKMessageErreur, c.message);
    }
    server.answer("HTTP/1.1 403 Forbidden", "");
    std::string file = "C:\\bw.txt";
    // The broadcast control has no flags of its own here; its answer is checked through the status
    // it logs.
    window.clHttpBWBroadcast.Get(server.base() + "/rds", file);
    ASSERT_TRUE(webtest::waitFor([&] { return !window.clHttpBWBroadcast.Busy(); }));
    EXPECT_EQ(logCount("RDS: BW Broadcast: OnReceiveResponse: HTTP/1.1 403 Forbidden"), 1);
}

}  // namespace
