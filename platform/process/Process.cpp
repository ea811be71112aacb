// Process start through posix_spawn, a registry of started children and their exit codes.
#include "platform/process/Process.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Cp1252.h"
#include "platform/FolderEntries.h"
#include "platform/Status.h"
#include "platform/WinPath.h"
#include "platform/WriteAll.h"
#include "platform/process/RuntimeFolder.h"

// The current environment, passed unchanged to every posix_spawn.
extern char** environ;

namespace platform::process {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace {

// A registered child reads StillActive until reapFinished collects it.
struct Child {
    bool finished = false;
    int32_t code = StillActive;
};

// The mutex guards children. spawn holds it across posix_spawn, so a pid is in the map before any
// reapFinished or exitCode on another thread can look for it.
struct Registry {
    std::mutex mutex;
    std::map<Pid, Child> children;
};

Registry& registry() {
    static Registry r;
    return r;
}

// A child killed by a signal reads as 128 plus the signal number, for example 137 for SIGKILL. Any
// other status reads as 0.
int32_t codeOfStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

// Not our child: alive while /proc knows it and it is not a zombie.
bool foreignProcessRuns(Pid pid) {
    // A missing process yields empty text and so false. The state is taken two characters after
    // the last ")", because the command name in parentheses may itself contain ")" or blanks.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return false;
    const char state = text[close + 2];
    return state != 'Z' && state != 'X';
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

Started failure(StartError error, std::string reason) {
    Started s;
    s.error = error;
    s.reason = std::move(reason);
    return s;
}

// Any errno not listed here is reported as OutOfResources.
StartError errorOfErrno(int error) {
    switch (error) {
        case ENOENT:
            return StartError::FileNotFound;
        case ENOTDIR:
            return StartError::PathNotFound;
        case EACCES:
        case EPERM:
            return StartError::AccessDenied;
        case ENOEXEC:
        case ELIBBAD:
        case EISDIR:
            return StartError::NotExecutable;
        default:
            return StartError::OutOfResources;
    }
}

bool isUrl(const std::string& file) {
    static const std::regex scheme("^[A-Za-z][A-Za-z0-9+.-]+://.*");
    return std::regex_match(file, scheme);
}

bool isBatchFile(const fs::path& path) {
    // The extension is compared case-insensitively, so "RUN.BAT" counts as a batch file.
    const std::string ext = lower(path.extension().string());
    return ext == ".bat" || ext == ".cmd";
}

// Programs here have no extension (a Windows "X.exe" is the executable X) or start as an ELF
// image or a script. Such a file the system cannot run is a refusal, never a document for the
// desktop's opener, which would "start" it and report a success.
bool isProgram(const fs::path& host) {
    const std::string ext = lower(host.extension().string());
    if (ext.empty() || ext == ".exe" || ext == ".com") return true;
    // Only the first four bytes are read; a shorter file is compared on what it has, and an
    // unreadable one gives an empty head and so false.
    std::ifstream in(host, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    const std::string_view start(head, static_cast<size_t>(in.gcount()));
    // The ELF signature is split into two literals because a hex escape would otherwise swallow
    // the following "E" as a hex digit.
    return start.starts_with(
               "\x7f"
               "ELF") ||
           start.starts_with("#!");
}

fs::path findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // With PATH unset, "/usr/bin:/bin" is searched. An empty entry, as in "a::b", is skipped
    // rather than meaning the current folder.
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t begin = 0;
    // For "a:b", the loop takes "a" (end 1), then "b" (end 3), then stops at begin 4. The first
    // executable candidate found is returned, and an empty path means none was found.
    while (begin <= folders.size()) {
        const size_t end = std::min(folders.find(':', begin), folders.size());
        const fs::path candidate = fs::path(folders.substr(begin, end - begin)) / name;
        if (end > begin && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        begin = end + 1;
    }
    return {};
}

// Where /bin/sh finds the shell copy of a batch file: inherited at this descriptor.
constexpr int kScriptFd = 3;

// The batch file as /bin/sh reads it: UTF-8 without carriage returns, in a memory file, so no
// copy is ever left on disk whatever way the process ends.
UniqueFd shellCopyOf(int file, Started& failed) {
    // Each refusal stores its StartError and reason in failed and returns an empty descriptor,
    // which is the caller's signal to return failed.
    const auto refuse = [&](StartError error, std::string reason) {
        failed = failure(error, std::move(reason));
        return UniqueFd();
    };
    const std::string tooLarge = "larger than " + std::to_string(kBatchFileLimit) + " bytes";
    struct stat info {};
    if (::fstat(file, &info) != 0) return refuse(StartError::AccessDenied, errnoText(errno));
    if (!S_ISREG(info.st_mode)) return refuse(StartError::AccessDenied, "not a normal file");
    if (info.st_size > kBatchFileLimit) return refuse(StartError::OutOfResources, tooLarge);
    std::string text;
    char chunk[65536];
    // A file that grows while it is read is bounded all the same.
    while (text.size() <= size_t(kBatchFileLimit)) {
        const ssize_t n = ::read(file, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(StartError::AccessDenied, errnoText(errno));
        if (n == 0) break;
        text.append(chunk, size_t(n));
    }
    if (text.size() > size_t(kBatchFileLimit)) return refuse(StartError::OutOfResources, tooLarge);
    // Written to meanwhile: what was read may be half of one version and half of another.
    struct stat after {};
    if (::fstat(file, &after) != 0) return refuse(StartError::AccessDenied, errnoText(errno));
    // The size and modification time must match the first fstat, and the byte count must equal the
    // size, or the copy is refused.
    if (after.st_size != info.st_size || after.st_mtim.tv_sec != info.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != info.st_mtim.tv_nsec || text.size() != size_t(info.st_size))
        return refuse(StartError::AccessDenied, "changed while it was read");
    // Every carriage return is removed, not only those before a line feed.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    // Text that is not valid UTF-8 is taken as cp1252 and converted.
    if (!cp1252::isUtf8(text)) text = cp1252::toUtf8(text);

    UniqueFd copy(::memfd_create("batch", MFD_CLOEXEC));
    // Never at the descriptor the child takes it at: the copy there would keep close-on-exec.
    if (copy && copy.get() == kScriptFd) copy.reset(::fcntl(kScriptFd, F_DUPFD_CLOEXEC, kScriptFd + 1));
    if (!copy) return refuse(StartError::OutOfResources, "no shell copy: " + errnoText(errno));
    if (const WriteOutcome written = writeAll(copy.get(), text); !written)
        return refuse(StartError::OutOfResources, "no shell copy: " + errnoText(written.error));
    return copy;
}

// `script`, when there is one, is the child's descriptor kScriptFd.
Started spawn(const std::vector<std::string>& argv, const fs::path& folder, const UniqueFd& script = {}) {
    // The pointers refer to argv's strings, which live for the whole call; posix_spawn never
    // writes through them.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (script) posix_spawn_file_actions_adddup2(&actions, script.get(), kScriptFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with every signal at its default handling and none blocked, whatever this
    // process ignores or blocks.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);  // the child outlives its starter like a program of its own
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    // args[0] is used as a path, not searched on PATH, so callers pass a host path or a program
    // found by findOnPath.
    const int error = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return failure(errorOfErrno(error), errnoText(error) + ": " + argv[0]);
    r.children[pid] = Child{};
    Started s;
    s.pid = pid;
    return s;
}

// /bin/sh reads the script from /dev/fd/3, and the arguments become $1 onward. The parent's copy
// closes when copy goes out of scope; the child keeps its own duplicate at descriptor 3.
Started spawnBatch(int file, const std::vector<std::string>& arguments, const fs::path& folder) {
    Started failed;
    const UniqueFd copy = shellCopyOf(file, failed);
    if (!copy) return failed;
    std::vector<std::string> argv{"/bin/sh", "/dev/fd/" + std::to_string(kScriptFd)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return spawn(argv, folder, copy);
}

}  // namespace

Started start(const StartRequest& request) {
    // Reaping first lets children that have already ended get their exit codes recorded.
    reapFinished();
    if (request.file.empty()) return failure(StartError::FileNotFound, "no file named");
    fs::path folder;
    if (!request.workingFolder.empty()) {
        folder = winpath::toHost(request.workingFolder);
        std::error_code ec;
        if (folder.empty() || !fs::is_directory(folder, ec))
            return failure(StartError::PathNotFound, "folder not found: " + request.workingFolder);
    }
    if (isUrl(request.file)) {
        const fs::path opener = findOnPath("xdg-open");
        if (opener.empty()) return failure(StartError::NoAssociation, "no opener for " + request.file);
        return spawn({opener.string(), request.file}, folder);
    }

    const fs::path host = winpath::toHost(request.file);
    std::error_code ec;
    if (host.empty()) return failure(StartError::PathNotFound, "drive not mapped: " + request.file);
    const fs::file_status status = fs::status(host, ec);
    // A missing file whose folder exists gives FileNotFound; a missing folder gives PathNotFound.
    if (!fs::exists(status)) {
        const bool folderExists = fs::is_directory(host.parent_path(), ec);
        return failure(folderExists ? StartError::FileNotFound : StartError::PathNotFound,
                       "not found: " + request.file);
    }
    // The batch check comes before the executable check, so even an executable .bat or .cmd runs
    // through the shell copy.
    if (fs::is_regular_file(status) && isBatchFile(host)) {
        // Non-blocking, so that a named pipe put in the file's place is refused, not waited on.
        const UniqueFd file(::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!file) return failure(StartError::AccessDenied, errnoText(errno) + ": " + request.file);
        Started started = spawnBatch(file.get(), request.arguments, folder);
        if (!started.ok()) started.reason += ": " + request.file;
        return started;
    }
    if (fs::is_regular_file(status) && ::access(host.c_str(), X_OK) == 0) {
        std::vector<std::string> argv{host.string()};
        argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
        return spawn(argv, folder);
    }
    // A non-executable program is refused; anything else, such as a directory or a document, goes
    // to xdg-open below.
    if (fs::is_regular_file(status) && isProgram(host))
        return failure(StartError::NotExecutable, "not executable: " + request.file);
    const fs::path opener = findOnPath("xdg-open");
    if (opener.empty()) return failure(StartError::NoAssociation, "no opener for " + request.file);
    return spawn({opener.string(), host.string()}, folder);
}

// The caller's descriptor is used with no arguments and no working folder, so the child runs in
// this process's current folder.
Started startBatch(const UniqueFd& file) {
    reapFinished();
    return spawnBatch(file.get(), {}, {});
}

void removeLeftoverBatchCopies() {
    const fs::path folder = runtimeFolder();
    if (folder.empty()) return;
    static const std::regex copyName("batch-([0-9]{1,9})-[0-9]+\\.sh");
    const folderentries::Folder listed(folder);
    for (const std::string& name : listed.names()) {
        std::smatch match;
        struct stat checked {};
        // Only regular files named "batch-<pid>-<n>.sh" are removed, and only when no running
        // process has that pid.
        if (std::regex_match(name, match, copyName) && listed.statOf(name, checked) &&
            S_ISREG(checked.st_mode) && !foreignProcessRuns(Pid(std::stol(match[1].str()))))
            (void)listed.removeChecked(name, checked);
    }
}

std::string programOnPath(const std::string& name) { return findOnPath(name).string(); }

int32_t shellCode(const Started& started) {
    switch (started.error) {
        case StartError::None:
            return 42;
        case StartError::FileNotFound:
            return 2;
        case StartError::PathNotFound:
            return 3;
        case StartError::AccessDenied:
            return 5;
        case StartError::OutOfResources:
            return 8;
        case StartError::NotExecutable:
            return 11;
        case StartError::NoAssociation:
            return 31;
    }
    // Reached only for a value outside the enumeration.
    return 0;
}

void reapFinished() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& [pid, child] : r.children) {
        if (child.finished) continue;
        int status = 0;
        // A non-blocking wait. A result of -1, for example when the child was already reaped
        // elsewhere, marks it finished with code 0. Entries are never removed, so exitCode can
        // answer for them later.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0) continue;
        child.finished = true;
        child.code = done == pid ? codeOfStatus(status) : 0;
    }
}

int32_t exitCode(Pid pid) {
    // A non-positive pid reads as ended with code 0. A pid that this registry did not start is
    // checked in /proc, and then it reads either StillActive or 0.
    if (pid <= 0) return 0;
    reapFinished();
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (auto it = r.children.find(pid); it != r.children.end()) return it->second.code;
    }
    return foreignProcessRuns(pid) ? StillActive : 0;
}

int32_t waitForExit(Pid pid, std::chrono::milliseconds timeout, const std::function<bool()>& keepWaiting) {
    const auto begin = std::chrono::steady_clock::now();
    for (;;) {
        const int32_t code = exitCode(pid);
        if (code != StillActive) return code;
        // A negative timeout waits without a bound. Otherwise the code is polled every 10 ms, and
        // StillActive is returned when the time runs out or keepWaiting answers false.
        if (timeout.count() >= 0 && std::chrono::steady_clock::now() - begin >= timeout) return code;
        if (keepWaiting && !keepWaiting()) return code;
        std::this_thread::sleep_for(10ms);
    }
}

bool endProcess(Pid pid, std::chrono::milliseconds grace) {
    // Non-positive pids are refused, because kill would treat them as process groups, and so is
    // this process itself. A process still alive after SIGTERM and the grace period gets SIGKILL
    // and two more seconds.
    if (pid <= 0 || pid == ::getpid()) return false;
    if (exitCode(pid) != StillActive) return true;
    ::kill(pid, SIGTERM);
    if (waitForExit(pid, grace) != StillActive) return true;
    ::kill(pid, SIGKILL);
    return waitForExit(pid, 2000ms) != StillActive;
}

}  // namespace platform::process
