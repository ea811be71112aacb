// The message's header lines: encoded words never make a line longer than RFC 2047 allows.
#include <gtest/gtest.h>

#include "platform/mail/Message.h"

namespace {

using platform::mail::Address;
using platform::mail::Message;

// The header block's lines.
std::vector<std::string> headerLines(const std::string& text) {
    std::vector<std::string> lines;
    // Splits on CRLF and stops at the empty line that closes the header block, or where no CRLF
    // remains.
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        if (end == start) break;
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The cases cover multi-byte UTF-8, four-byte characters that must not be split across encoded
// words, long plain text beside a long mailbox, and a subject just under the plain limit.
TEST(Compose, EveryLineWithEncodedWordsHoldsAtMost76Characters) {
    const std::string longMailbox = "astreinte.technique.de.nuit@radio-du-pays-de-la-loire.example.test";
    const struct {
        const char* what;
        std::string subject;
        Address named;
    } cases[] = {
        {"accented French",
         "Relaytone arrêté — un sujet assez long pour être replié sur deux lignes d'en-tête",
         {"Équipe d'exploitation à l'antenne régionale", longMailbox}},
        {"four-byte characters",
         std::string(30, 'x') + "\xF0\x9F\x93\xBB\xF0\x9F\x93\xBB\xF0\x9F\x93\xBB" + std::string(40, 'y'),
         {"\xF0\x9F\x93\xBB Studio", "studio@example.test"}},
        {"plain but long", std::string(75, 'A'), {std::string(70, 'n'), longMailbox}},
        {"one character under the plain limit", std::string(60, 'B'), {"Régie", "r@example.test"}},
    };
    for (const auto& c : cases) {
        Message m;
        m.subject = c.subject;
        m.body = "x";
        m.from = c.named;
        // The named address appears in From, To and Cc, so every address header carries the long
        // or non-ASCII name.
        m.to = {{"ops@example.test", "ops@example.test"}, c.named};
        m.cc = {c.named};
        platform::mail::Composed composed;
        // A falsy result from Compose means it succeeded.
        ASSERT_FALSE(platform::mail::Compose(m, composed)) << c.what;
        for (const std::string& line : headerLines(composed.head)) {
            // Only lines holding encoded words are measured against 76.
            if (line.find("=?") == std::string::npos) continue;
            EXPECT_LE(line.size(), 76u) << c.what << ": " << line;
        }
    }
}

}  // namespace
