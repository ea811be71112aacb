// The message read in pieces: every size of attachment comes out whole and as long as announced,
// whatever the reader asks for at a time; a file that shrinks meanwhile fails the read.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <fcntl.h>

#include <QByteArray>

#include "platform/mail/MessageStream.h"
#include "tests/support/TempSite.h"

namespace {

using platform::mail::Message;
using platform::mail::MessageStream;

class MessageStreamTest : public support::SiteTest {
protected:
    Message withAttachment(const std::string& bytes) {
        std::filesystem::create_directories(drive.root() / "Logs");
        std::ofstream(drive.root() / "Logs" / "Relaytone_20240131_01.Log", std::ios::binary) << bytes;
        Message m;
        m.subject = "Relaytone envoi du Log";
        m.body = "Message: Relaytone envoi du Log\r\n";
        m.from = {"Aerolune", "no-reply@example.test"};
        m.to = {{"ops@example.test", "ops@example.test"}};
        m.attachment = "C:\\Logs\\Relaytone_20240131_01.Log";
        return m;
    }
    // The whole message, read `step` bytes at a time.
    static std::string readAll(MessageStream& stream, size_t step) {
        // Ends when read returns 0.
        std::string out, piece(step, '\0');
        while (const size_t n = stream.read(piece.data(), step)) out.append(piece.data(), n);
        return out;
    }
};

// The bytes between the attachment's part header and the closing boundary, decoded.
std::string attachmentOf(const std::string& message) {
    // The content starts after the blank line that ends the attachment part's header and ends at
    // the last boundary, the closing one.
    const size_t start = message.find("\r\n\r\n", message.find("Content-Disposition: attachment"));
    const size_t end = message.rfind("--=_AL3_");
    if (start == std::string::npos || end == std::string::npos || end < start) return "<no attachment>";
    const std::string lines = message.substr(start + 4, end - start - 4);
    // Each full base64 line is 76 characters plus CRLF, a stride of 78; the last may be shorter.
    // E.g. 100 characters make 104 bytes: CRLF at 76, then min(76, 104-78-2)=24 past 78, at 102.
    for (size_t at = 0; at < lines.size(); at += 78)
        if (lines.compare(at + std::min<size_t>(76, lines.size() - at - 2), 2, "\r\n") != 0)
            return "<bad lines>";
    return QByteArray::fromBase64(QByteArray::fromStdString(lines)).toStdString();
}

TEST_F(MessageStreamTest, EveryAttachmentComesOutWholeAndAsLongAsAnnounced) {
    // Around a line (57 bytes) and a read from the file (1024 lines).
    for (const size_t length : {size_t(0), size_t(1), size_t(56), size_t(57), size_t(58), size_t(57 * 1024),
                                size_t(57 * 1024 + 1), size_t(200000)}) {
        std::string bytes(length, '\0');
        // Each byte depends on its position and the length, so bytes out of place or taken from
        // another run show up, zeros and high bytes included.
        for (size_t i = 0; i < length; ++i) bytes[i] = char((i * 131 + length) % 256);
        const Message m = withAttachment(bytes);
        for (const size_t step : {size_t(1), size_t(77), size_t(65536)}) {
            // One-byte reads are skipped for the larger sizes to keep the test short.
            if (step == 1 && length > 60000) continue;
            MessageStream stream;
            ASSERT_FALSE(stream.open(m));
            const std::string message = readAll(stream, step);
            EXPECT_FALSE(stream.failure()) << stream.failure().description;
            // The size announced after open must match what is actually read.
            EXPECT_EQ(message.size(), stream.size()) << length << " bytes read " << step << " at a time";
            EXPECT_EQ(attachmentOf(message), bytes) << length << " bytes read " << step << " at a time";
        }
    }
}

TEST_F(MessageStreamTest, AnAttachmentThatShrinksWhileItIsSentFailsTheRead) {
    const Message m = withAttachment(std::string(300000, 'x'));
    MessageStream stream;
    ASSERT_FALSE(stream.open(m));
    // The file shrinks after open and before any read.
    std::filesystem::resize_file(drive.root() / "Logs" / "Relaytone_20240131_01.Log", 1000);
    readAll(stream, 65536);
    EXPECT_EQ(stream.failure().number, platform::mail::kAttachmentRead);
    EXPECT_NE(stream.failure().description.find("became shorter"), std::string::npos)
        << stream.failure().description;
}

TEST_F(MessageStreamTest, AMissingAttachmentOrOneThatIsNoFileIsNotFound) {
    // withAttachment creates the file; only the attachment's name is then changed.
    Message m = withAttachment("x");
    m.attachment = "C:\\Logs\\absent.Log";
    MessageStream stream;
    EXPECT_EQ(stream.open(m).number, platform::vb::kFileNotFound);
    // A path naming a directory rather than a file.
    m.attachment = "C:\\Logs\\";
    EXPECT_EQ(stream.open(m).number, platform::vb::kFileNotFound);
}

// A file handed open is the one sent: its name is only the attachment's name, never opened again,
// whatever takes that name meanwhile.
TEST_F(MessageStreamTest, AnAttachmentHandedOpenIsReadFromItsDescriptor) {
    Message m = withAttachment("the copy\r\n");
    const std::filesystem::path named = drive.root() / "Logs" / "Relaytone_20240131_01.Log";
    // The descriptor is opened before the name is replaced by a link to a private file.
    m.attachmentFile = std::make_shared<platform::UniqueFd>(::open(named.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(*m.attachmentFile);
    std::filesystem::remove(named);
    std::filesystem::create_symlink(drive.root() / "private.txt", named);
    std::ofstream(drive.root() / "private.txt") << "PRIVATE";
    // Two sends from one descriptor each expect the whole file.
    for (int send = 0; send < 2; ++send) {
        MessageStream stream;
        ASSERT_FALSE(stream.open(m));
        const std::string message = readAll(stream, 4096);
        EXPECT_FALSE(stream.failure()) << stream.failure().description;
        EXPECT_EQ(attachmentOf(message), "the copy\r\n");
        EXPECT_EQ(message.find("PRIVATE"), std::string::npos);
    }
}

}  // namespace
