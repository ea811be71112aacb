// ForeignLock: flock(1) holding the lock while its command runs, which says "held" and then
// waits for its input to end. OwnFolderLock: a forked child, told through pipes.
#include "tests/support/ForeignLock.h"

#include <utility>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/FolderLock.h"

namespace support {

ForeignLock::ForeignLock(const std::filesystem::path& path) {
    // -o: the command has no share in the lock, so the lock ends with flock itself.
    const QStringList locker = {
        "/usr/bin/flock",     "-x", "-o", QString::fromStdString(path.string()), "/bin/sh", "-c",
        "echo held; exec cat"};
    if (::geteuid() == 0)
        process_.start("/usr/bin/setpriv",
                       QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + locker);
    else
        process_.start(locker[0], locker.mid(1));
    held_ = process_.waitForStarted(10000) && process_.waitForReadyRead(10000) &&
            process_.readLine().trimmed() == "held";
}

ForeignLock::~ForeignLock() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

std::string ForeignLock::holder() const { return ::geteuid() == 0 ? "user 65534" : "this account"; }

OwnFolderLock::OwnFolderLock(const std::filesystem::path& folder) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        const platform::FolderLock lock(folder);
        char byte = lock.timedOut() ? 'n' : 'y';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char byte = 0;
    held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'y';
    ::close(ready[0]);
}

void OwnFolderLock::letGo() {
    if (release_ < 0) return;
    // A byte, not the end of the pipe: every holder forked later has the write end too.
    (void)!::write(release_, "x", 1);
    ::close(std::exchange(release_, -1));
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

}  // namespace support
