// O_NOFOLLOW opens that refuse anything but a regular file; O_EXCL temporaries with random names.
#include "platform/SafeOpen.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::safeopen {
namespace fs = std::filesystem;

UniqueFd forWriting(const fs::path& file, int flags, mode_t mode) {
    // Not blocking: a pipe put in the file's place must not hold the open.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, mode));
    if (!fd) return fd;
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return {};
    if (!S_ISREG(opened.st_mode)) {
        errno = S_ISDIR(opened.st_mode) ? EISDIR : ENXIO;
        return {};
    }
    return fd;
}

Temporary temporaryBeside(const fs::path& target) {
    // A name already there (planted, or a rare draw twice) is never opened: another is drawn.
    for (int attempt = 0; attempt < 8; ++attempt) {
        uint64_t random = 0;
        if (::getrandom(&random, sizeof random, 0) != ssize_t(sizeof random)) return {};
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
        Temporary temporary;
        temporary.path = target.parent_path() / ("." + target.filename().string() + "." +
                                                 std::to_string(::getpid()) + "." + hex + ".tmp");
        temporary.fd.reset(
            ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (temporary.fd || errno != EEXIST) return temporary;
    }
    return {};
}

}  // namespace platform::safeopen
