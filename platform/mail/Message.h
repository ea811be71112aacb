// The mail-message control's stand-in: one message, and its MIME text for the SMTP control.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/UniqueFd.h"
#include "platform/VbErrors.h"

namespace platform::mail {

struct Address {
    std::string name;  // display name; the address stands alone when empty or the same
    std::string address;
};

struct Message {
    LocalClockTime date{};
    std::string subject;
    std::string body;        // lines end with CR LF
    std::string attachment;  // Windows path of the one attached file, or empty
    // That file already open, read from its start instead of opening the path again (which
    // then only names it), or none.
    std::shared_ptr<UniqueFd> attachmentFile;
    Address from;
    std::vector<Address> to;
    std::vector<Address> cc;
};

// A failed step of the controls: a number (an SMTP reply code, a Winsock number or one of the
// control's own) and what went wrong. Number 0 means done.
struct Failure {
    int32_t number = 0;
    std::string description;
    explicit operator bool() const { return number != 0; }
};

// The control's own failure numbers; a missing attachment raises vb::kFileNotFound and a send
// without an open connection vb::kUnexpectedFailure.
inline constexpr int32_t kBadAddress = 501;
inline constexpr int32_t kNoRecipient = 503;

// The address as it goes on the wire: surrounding blanks dropped; empty when it holds a
// character that would break a header or the envelope.
std::string cleanAddress(const std::string& address);

// Every byte but letters, digits, ".", "-" and "_" as "%XX": RFC 2231 parameters, URL paths.
std::string percentEncoded(const std::string& text);

// The sender's address checked as Compose does first: kBadAddress when it cannot go on the
// wire. A recipient's that cannot is left out of the headers, and the send refuses it alone.
Failure CheckAddresses(const Message& message);

// The message as RFC 5322 text, but for the attachment's data: `head` up to it, `tail` after
// it, so that a file of any size is encoded as it is sent (MessageStream.h).
struct Composed {
    std::string head;
    std::string attachment;  // the Windows path whose base64 lines go between, or empty
    std::string tail;
};

// UTF-8, header texts as RFC 2047 words (control characters become blanks, so no text adds a
// header), CR LF lines, a quoted-printable body, the attachment in base64 named as RFC 2231 does.
Failure Compose(const Message& message, Composed& composed);

}  // namespace platform::mail
