// The message's bytes for the upload: head, the attachment's base64 lines made as they are asked
// for, tail.
#include "platform/mail/MessageStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Status.h"
#include "platform/WinPath.h"
#include "platform/mail/Base64.h"

namespace platform::mail {
namespace {

// Read from the file at a time: whole lines of base64, about 57 KiB.
constexpr size_t kChunk = kBytesPerLine * 1024;

}  // namespace

Failure MessageStream::open(const Message& message) {
    *this = {};
    Composed composed;
    if (Failure failure = Compose(message, composed)) return failure;
    if (!composed.attachment.empty()) {
        // A file handed open is read as it is, never opened again by its name; a name is opened
        // non-blocking, so that a named pipe in the file's place is refused instead of waited on.
        file_ = message.attachmentFile && *message.attachmentFile
                    ? UniqueFd(::fcntl(message.attachmentFile->get(), F_DUPFD_CLOEXEC, 0))
                    : UniqueFd(::open(winpath::toHost(composed.attachment).c_str(),
                                      O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!file_ || ::fstat(file_.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            file_ = {};
            return {vb::kFileNotFound, "Attachment not found: " + composed.attachment};
        }
        fileSize_ = uint64_t(info.st_size);
        attachmentPath_ = composed.attachment;
    }
    size_ = composed.head.size() + base64LinesSize(fileSize_) + composed.tail.size();
    pending_ = std::move(composed.head);
    tail_ = std::move(composed.tail);
    return {};
}

size_t MessageStream::read(char* buffer, size_t capacity) {
    size_t given = 0;
    while (given < capacity && !failure_) {
        if (pendingAt_ == pending_.size() && !refill()) break;
        const size_t n = std::min(capacity - given, pending_.size() - pendingAt_);
        std::copy_n(pending_.data() + pendingAt_, n, buffer + given);
        pendingAt_ += n;
        given += n;
    }
    return failure_ ? 0 : given;
}

bool MessageStream::refill() {
    pending_.clear();
    pendingAt_ = 0;
    if (fileRead_ < fileSize_) {
        chunk_.resize(size_t(std::min<uint64_t>(kChunk, fileSize_ - fileRead_)));
        size_t got = 0;
        while (got < chunk_.size()) {
            // At its own offset: a descriptor handed in shares its position with its giver.
            const ssize_t n =
                ::pread(file_.get(), chunk_.data() + got, chunk_.size() - got, off_t(fileRead_ + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failure_ = {
                    kAttachmentRead,
                    "Attachment " + attachmentPath_ + " could not be read whole: " +
                        (n < 0 ? errnoText(errno) : std::string("it became shorter while it was sent"))};
                return false;
            }
            got += size_t(n);
        }
        fileRead_ += got;
        appendBase64Lines(chunk_, pending_);
        return true;
    }
    if (tailQueued_) return false;
    tailQueued_ = true;
    file_ = {};
    pending_ = std::move(tail_);
    return !pending_.empty();
}

}  // namespace platform::mail
