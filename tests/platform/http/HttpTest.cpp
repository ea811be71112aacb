// The HTTP control against real servers on loopback: answers, answers beyond its bounds or cut
// short, silence, refusal, hang-ups.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/VbErrors.h"
#include "platform/http/Http.h"
#include "tests/platform/http/LoopbackHttpServer.h"
#include "tests/platform/http/PythonHttpServer.h"
#include "tests/platform/http/WaitFor.h"
#include "tests/support/TempSite.h"

namespace {

using platform::http::Http;

// Reads the file as raw bytes into a string; a file that cannot be opened yields an empty string.
std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HttpTest : public support::SiteTest {
protected:
    void SetUp() override {
        // Each header the control reports is appended in arrival order, so a test waits for this
        // vector to become non-empty and reads the status line from the first entry.
        http.OnReceiveResponse = [this](const std::vector<std::string>& header) {
            headers.push_back(header);
        };
    }
    void get(const std::string& url) {
        // Get is handed a local copy of the name, so nothing it does with its argument can change
        // answerFile, which answerOnDisk still relies on.
        std::string file = answerFile;
        http.Get(url, file);
    }
    // The Windows-style answer name is mapped through the test site's drive to the host file the
    // control actually writes.
    std::filesystem::path answerOnDisk() const { return drive.host(answerFile); }

    Http http;
    std::string answerFile = "C:\\AL3_Answer.xml";
    std::vector<std::vector<std::string>> headers;
};

TEST_F(HttpTest, AnswersComeWithTheirStatusLineAndTheBodyIsSavedWhole) {
    struct Case {
        std::string served;
        std::string statusLine;
    };
    // The 301 case shows a redirect reported as its own status line rather than followed, since
    // its Location points at port 1; the last case shows an HTTP/1.0 server reported with an
    // HTTP/1.1 status line.
    const std::vector<Case> cases = {
        {"HTTP/1.1 200 OK", "HTTP/1.1 200 OK"},
        {"HTTP/1.1 404 Not Found", "HTTP/1.1 404 Not Found"},
        {"HTTP/1.1 500 Internal Server Error", "HTTP/1.1 500 Internal Server Error"},
        {"HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1:1/elsewhere",
         "HTTP/1.1 301 Moved Permanently"},
        {"HTTP/1.0 200 OK", "HTTP/1.1 200 OK"},
    };
    // One server serves every case; each answer() replaces the canned response before the next
    // request.
    webtest::LoopbackHttpServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.served);
        headers.clear();
        const std::string body = "<items><item><Lib1>" + c.served + "</Lib1></item></items>";
        server.answer(c.served, body);
        get(server.base() + "/IAL/DROITS/radio.php?_method=getByIdLocal&IdLocal=K");
        // Get returns before the answer arrives, so the header event is awaited instead of checked
        // at once.
        ASSERT_TRUE(webtest::waitFor([&] { return !headers.empty(); }));
        EXPECT_EQ(headers[0][0], c.statusLine);
        // The entry holds the header lines after the status line, so a served header is found by
        // exact match of the whole line.
        EXPECT_NE(std::find(headers[0].begin(), headers[0].end(), "Content-Type: text/xml"),
                  headers[0].end());
        EXPECT_EQ(contentOf(answerOnDisk()), body);
        EXPECT_FALSE(http.Busy());
        EXPECT_FALSE(http.Failure());
    }
    // One request line per case, the 301 included, shows each Get sent exactly one request.
    ASSERT_EQ(server.requests().size(), cases.size());
    EXPECT_EQ(server.requests()[0], "GET /IAL/DROITS/radio.php?_method=getByIdLocal&IdLocal=K HTTP/1.1");
}

// The answer file lies where other accounts may write (C:\): a link put in its place is replaced
// by the answer, and what it pointed to is left as it was.
TEST_F(HttpTest, AnAnswerNeverGoesThroughALinkInItsFilesPlace) {
    // The link makes the answer's place point at a file outside it, standing for another account's
    // script.
    const std::filesystem::path victim = drive.root() / "root-script.sh";
    std::ofstream(victim) << "#!/bin/sh\n";
    std::filesystem::create_symlink(victim, answerOnDisk());
    webtest::LoopbackHttpServer server;
    server.answer("HTTP/1.1 200 OK", "<items/>");
    get(server.base() + "/radio.php");
    ASSERT_TRUE(webtest::waitFor([&] { return !headers.empty(); }));
    EXPECT_EQ(contentOf(victim), "#!/bin/sh\n");
    // The answer file ends up a regular file holding the answer, not a write through the link.
    EXPECT_FALSE(std::filesystem::is_symlink(answerOnDisk()));
    EXPECT_EQ(contentOf(answerOnDisk()), "<items/>");
}

TEST_F(HttpTest, PythonsOwnServerIsAnsweredLikeAnyOther) {
    const std::filesystem::path folder = drive.root() / "served";
    std::filesystem::create_directories(folder / "IAL" / "DROITS");
    const std::string xml = "<items><item><Lib1>2026.1210</Lib1></item></items>";
    std::ofstream(folder / "IAL" / "DROITS" / "radio.php") << xml;
    // http.server serves files from this folder, so the query string still leads to radio.php.
    webtest::PythonHttpServer server(folder);
    // A port of 0 means the process never started or never printed its port.
    ASSERT_NE(server.port(), 0);

    get(server.base() + "/IAL/DROITS/radio.php?_method=getByIdLocal");
    ASSERT_TRUE(webtest::waitFor([&] { return !headers.empty(); }));
    EXPECT_EQ(headers[0][0], "HTTP/1.1 200 OK");
    EXPECT_EQ(contentOf(answerOnDisk()), xml);

    headers.clear();
    get(server.base() + "/missing.php");
    ASSERT_TRUE(webtest::waitFor([&] { return !headers.empty(); }));
    // The reason phrase is Python's own, passed through unchanged.
    EXPECT_EQ(headers[0][0], "HTTP/1.1 404 File not found");
}

TEST_F(HttpTest, NoAnswerAtAllIsAFailureAndNoEvent) {
    // One address has no listener at all; the other accepts the connection and aborts it once the
    // request is read.
    webtest::LoopbackHttpServer hangingUp;
    hangingUp.hangUp();
    const std::vector<std::string> urls = {"http://127.0.0.1:" + std::to_string(webtest::closedPort()) + "/x",
                                           hangingUp.base() + "/x"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        get(url);
        // Both cases must end as a failure with no header event and no answer file.
        ASSERT_TRUE(webtest::waitFor([&] { return http.Failure().has_value(); }));
        EXPECT_EQ(http.Failure()->number(), platform::vb::kUnexpectedFailure);
        EXPECT_FALSE(std::string(http.Failure()->what()).empty());
        EXPECT_FALSE(http.Busy());
        EXPECT_TRUE(headers.empty());
        EXPECT_FALSE(std::filesystem::exists(answerOnDisk()));
    }
}

TEST_F(HttpTest, AnAnswerBeyondItsBoundsOrCutShortIsRefusedAndTheNextRequestWorks) {
    struct Case {
        QStringList how;
        bool header;  // the header came whole: the event comes, without a file
        std::string reason;
    };
    // "huge" announces a 52428800-byte body, "endless-body" and "endless-header" never stop, and
    // "cut" closes early; the expected reasons give the limits as 65536 body bytes and 16384
    // header bytes.
    const std::vector<Case> cases = {
        {{"huge", "52428800"}, true, "answer larger than 65536 bytes"},
        {{"endless-body"}, true, "answer larger than 65536 bytes"},
        {{"endless-header"}, false, "answer header larger than 16384 bytes"},
        {{"cut"}, true, "100 bytes remaining"},
    };
    webtest::LoopbackHttpServer good;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how.join(' ').toStdString());
        webtest::PythonHttpServer bad(c.how);
        ASSERT_NE(bad.port(), 0);
        headers.clear();
        get(bad.base() + "/IAL/DROITS/radio.php");
        // Waits on Busy rather than on headers, because the endless-header case raises no event.
        ASSERT_TRUE(webtest::waitFor([&] { return !http.Busy(); }));
        ASSERT_TRUE(http.Failure());
        EXPECT_EQ(http.Failure()->number(),
                  c.header ? platform::http::kAnswerRefused : platform::vb::kUnexpectedFailure);
        EXPECT_NE(std::string(http.Failure()->what()).find(c.reason), std::string::npos)
            << http.Failure()->what();
        // The event came only when the header was whole; an overlong header gives
        // kUnexpectedFailure, not kAnswerRefused.
        ASSERT_EQ(headers.size(), c.header ? 1u : 0u);
        if (c.header) {
            EXPECT_EQ(headers[0][0], "HTTP/1.1 200 OK");
        }
        EXPECT_FALSE(std::filesystem::exists(answerOnDisk()));

        headers.clear();
        // The same good server after every bad one shows the control recovers; the file is removed
        // so the next case's exists check starts from nothing.
        good.answer("HTTP/1.1 200 OK", "<items/>");
        get(good.base() + "/next");
        ASSERT_TRUE(webtest::waitFor([&] { return !headers.empty(); }));
        EXPECT_FALSE(http.Failure());
        EXPECT_EQ(contentOf(answerOnDisk()), "<items/>");
        std::filesystem::remove(answerOnDisk());
    }
}

TEST_F(HttpTest, AServerThatNeverAnswersIsGivenUpAtTheTransferTimeOut) {
    webtest::LoopbackHttpServer server;
    server.stayMute();
    // A one-second transfer limit with a five-second wait leaves room for the timeout to fire.
    http.TimeoutSeconds = 1;
    get(server.base() + "/slow");
    ASSERT_TRUE(webtest::waitFor([&] { return !http.Busy(); }, 5000));
    ASSERT_TRUE(http.Failure());
    EXPECT_EQ(http.Failure()->number(), platform::vb::kUnexpectedFailure);
    EXPECT_NE(std::string(http.Failure()->what()).find("timed out"), std::string::npos)
        << http.Failure()->what();
    EXPECT_TRUE(headers.empty());
}

TEST_F(HttpTest, AClosedRequestNeverReportsItsLateAnswer) {
    webtest::LoopbackHttpServer server;
    server.stayMute();
    get(server.base() + "/slow");
    // Waits until the mute server holds the request, so Close cuts a transfer that is really under
    // way.
    ASSERT_TRUE(webtest::waitFor([&] { return server.requests().size() == 1; }));
    EXPECT_TRUE(http.Busy());
    http.Close();
    EXPECT_FALSE(http.Busy());
    // A predicate that never holds just runs events for 200 ms, giving any late answer time to be
    // reported.
    webtest::waitFor([] { return false; }, 200);
    EXPECT_TRUE(headers.empty());
    EXPECT_FALSE(http.Failure());
}

TEST_F(HttpTest, AnAddressItCannotUseIsRaisedAtOnce) {
    // Empty, a wrong scheme, no address at all, and a scheme with no host.
    const std::vector<std::string> unusable = {"", "ftp://127.0.0.1/x", "not an address", "http://"};
    for (const std::string& url : unusable) {
        SCOPED_TRACE(url);
        try {
            get(url);
            // Reached only when Get returns without throwing.
            ADD_FAILURE() << "no error raised";
        } catch (const platform::http::HttpError& error) {
            EXPECT_EQ(error.number(), platform::vb::kInvalidArgument);
        }
        EXPECT_FALSE(http.Busy());
    }
}

}  // namespace
