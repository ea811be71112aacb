// Opening files for writing in folders that another account may write: a symbolic link in the
// file's place is refused, never followed, and a temporary file gets a name no one can guess or
// make first. Every writer of the programs opens its files here.
#pragma once

#include <cerrno>
#include <filesystem>

#include <sys/types.h>

#include "platform/UniqueFd.h"

namespace platform::safeopen {

// Opens the file write-only with the extra flags (O_CREAT, O_APPEND, O_TRUNC as the writer
// needs; a file made is given `mode` under the umask). Refused, with errno set and no
// descriptor: a symbolic link in the file's place (ELOOP), a pipe, socket or device (ENXIO,
// never waited on), a folder (EISDIR).
UniqueFd forWriting(const std::filesystem::path& file, int flags, mode_t mode);

// A file made new beside the target, never an existing file or link: ".<target's name>.<pid>.
// <16 random hexadecimal digits>.tmp", mode 0600. No descriptor (errno set) when it cannot be made.
struct Temporary {
    std::filesystem::path path;
    UniqueFd fd;
};
Temporary temporaryBeside(const std::filesystem::path& target);

// Whether a refused open or copy met a symbolic link in the file's place.
inline bool isLinkRefusal(int error) { return error == ELOOP; }

}  // namespace platform::safeopen
