// Folder lock: flock on "lock-<digest of the folder>" in the runtime folder, polled to a bound.
#include "platform/FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/process/RuntimeFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The runtime folder is ours alone, so a file there that is not our own regular file was not
// made by us: it is not taken for the lock.
UniqueFd lockFileFor(const fs::path& folder) {
    const fs::path runtime = process::runtimeFolder();
    if (runtime.empty()) return UniqueFd();
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(folder, ec);
    const fs::path file = runtime / ("lock-" + process::nameDigest((ec ? folder : canonical).string()));
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return UniqueFd();
    return fd;
}

}  // namespace

FolderLock::FolderLock(const fs::path& folder, std::chrono::milliseconds longestWait)
    : fd_(lockFileFor(folder)) {
    if (!fd_) return;
    using std::chrono::milliseconds;
    milliseconds waited{0}, pause{1};
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            fd_.reset();
            return;
        }
        if (waited >= longestWait) {
            fd_.reset();
            timedOut_ = true;
            return;
        }
        std::this_thread::sleep_for(pause);
        waited += pause;
        pause = std::min(pause * 2, milliseconds(10));
    }
}

}  // namespace platform
