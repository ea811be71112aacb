// Opening files for writing in folders that another account may write: a symbolic link in the
// file's place is refused, never followed, and a temporary file gets a name no one can guess or
// make first. Every writer of the programs opens its files here.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/UniqueFd.h"

namespace platform::safeopen {

// Opens the file write-only with the extra flags (O_CREAT, O_APPEND, O_TRUNC as the writer
// needs; a file made is given `mode` under the umask). Refused, with errno set and no
// descriptor: a symbolic link in the file's place (ELOOP), a pipe, socket or device (ENXIO,
// never waited on), a folder (EISDIR).
UniqueFd forWriting(const std::filesystem::path& file, int flags, mode_t mode);

// The file of this account with one link at that name, opened for appending, made (O_EXCL,
// `mode` under the umask) when the name is free. Whatever else holds the name (a symbolic link,
// another account's file, a file with a second hard link, a pipe, socket or device, a folder) is
// renamed aside in the same folder first, as "<name>.aside-<16 hexadecimal digits>", never
// written, followed or deleted. No descriptor (errno set) when the folder cannot be opened, the
// entry cannot be moved aside (`found` then says what it is) or the file cannot be made.
struct OwnFile {
    UniqueFd fd;
    std::string found;  // what held the name, in words, when it was not ours
    std::string aside;  // the name it was given, empty when it was not moved
};
OwnFile ownForAppending(const std::filesystem::path& file, mode_t mode);

// A file of this account with one link at that name, reached without following a link, for
// reading. No descriptor otherwise, errno set: ELOOP for a link, EPERM for another account's
// file or one with more links, ENXIO or EISDIR for what is no regular file.
UniqueFd ownForReading(const std::filesystem::path& file);

// What an entry is, in words ("a symbolic link", "a file of user 1001", "a file with 2 hard
// links"...), when it is not a regular file of this account with one link; empty when it is.
std::string notOwnText(const struct stat& entry);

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
