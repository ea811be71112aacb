// One composed message read in pieces for the upload: the attachment is read from its file (or
// the descriptor handed with it) and encoded a few lines at a time, so a log of any size costs
// the program a few buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/UniqueFd.h"
#include "platform/mail/Message.h"

namespace platform::mail {

// A failure while the attachment was read for sending: the file ended before the size it had
// when the message was opened, or a read failed. In the range of the control's own numbers.
inline constexpr int32_t kAttachmentRead = vb::kObjectError + 0x2100;

class MessageStream {
public:
    // Composes the message and opens its attachment (vb::kFileNotFound when it is missing or
    // is no plain file). Its size is taken now: what the file gains later is not sent.
    Failure open(const Message& message);
    // The whole message's bytes, known before the first read.
    uint64_t size() const { return size_; }
    // Up to `capacity` next bytes of the message into `buffer`: 0 at its end, or at a failure,
    // which failure() then tells.
    size_t read(char* buffer, size_t capacity);
    const Failure& failure() const { return failure_; }

private:
    // The next lines of the attachment, or the tail once it is all out; false at a failure.
    bool refill();

    // Both kept for the next lines: the mail's memory stays the same whatever the file's size.
    std::string chunk_;    // the file's bytes being encoded
    std::string pending_;  // what is composed and not read yet, from pendingAt_
    size_t pendingAt_ = 0;
    std::string tail_;
    std::string attachmentPath_;
    UniqueFd file_;
    uint64_t fileSize_ = 0;
    uint64_t fileRead_ = 0;
    bool tailQueued_ = false;
    uint64_t size_ = 0;
    Failure failure_;
};

}  // namespace platform::mail
