// Runtime folder: XDG_RUNTIME_DIR, else a private folder in the user's state folder (else the
// temporary folder's one, only when it is the user's own), then one subfolder per program folder
// and C: root, so side-by-side installs and tests never meet.
#include "platform/process/RuntimeFolder.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <QByteArray>
#include <QCryptographicHash>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Status.h"
#include "platform/TrustedFolder.h"
#include "platform/WinPath.h"

namespace platform::process {
namespace fs = std::filesystem;
namespace {

// The temporary folder's names tried in turn: another account may have taken the first ones.
constexpr int kTemporaryNames = 16;

bool isPrivate(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0777) == 0700;
}

// A folder of ours that nobody else can write into, created when missing.
bool ensurePrivateFolder(const fs::path& folder) {
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

std::string ownerText(const struct stat& info) {
    if (S_ISLNK(info.st_mode)) return "a symbolic link";
    if (!S_ISDIR(info.st_mode)) return "no folder";
    if (info.st_uid != ::geteuid()) return "made by user " + std::to_string(info.st_uid);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
    return std::string("of mode ") + mode;
}

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    const struct passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_dir && *entry->pw_dir == '/' ? fs::path(entry->pw_dir) : fs::path();
}

// In the home's state folder: no other account can make or replace any folder on that path, so
// it needs no stable name where everyone may write. `why` says what refused it.
fs::path homeBase(std::string& why) {
    const fs::path home = homeFolder();
    if (home.empty()) {
        why = "no home folder";
        return {};
    }
    // However deep: a socket whose path is too long is reached through its folder's descriptor.
    const fs::path base = home / ".local" / "state" / "al3-runtime";
    const trustedfolder::Opened opened = trustedfolder::open(home, base, trustedfolder::Missing::Create);
    struct stat info {};
    if (opened.fd && ::fstat(opened.fd.get(), &info) == 0 && info.st_uid == ::geteuid() &&
        ((info.st_mode & 077) == 0 || ::fchmod(opened.fd.get(), 0700) == 0))
        return base;
    why = opened.fd ? base.string() + " is " + ownerText(info)
                    : opened.at.string() + " is " + (opened.missing() ? "missing" : opened.refusal);
    return {};
}

// The temporary folder is every user's, so a stable name there may have been taken first, by a
// folder someone else made, a link or a file: only the user's own folder of mode 0700 is used.
// Such a name is passed over for the next one, "al3-runtime-<uid>-<n>", in the same order by
// every process of the user, so that they all meet in the first one that is theirs. `why` says
// what refused the first name, and that the others were taken too.
fs::path temporaryBase(std::string& why) {
    std::error_code ec;
    const fs::path temporary = fs::temp_directory_path(ec);
    const std::string stable = "al3-runtime-" + std::to_string(::geteuid());
    for (int n = 0; n < kTemporaryNames; ++n) {
        const fs::path fallback = temporary / (n == 0 ? stable : stable + "-" + std::to_string(n));
        ::mkdir(fallback.c_str(), 0700);
        struct stat info {};
        if (::lstat(fallback.c_str(), &info) == 0 && isPrivate(info)) return fallback;
        if (n > 0) continue;
        why = fallback.string() +
              (::lstat(fallback.c_str(), &info) != 0 ? ": " + errnoText(errno) : " is " + ownerText(info));
    }
    why += " (and the " + std::to_string(kTemporaryNames - 1) + " names after it)";
    return {};
}

// Every process of the user takes the same folder, so that a second copy meets the first one.
fs::path userBase(std::string& refusal) {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && ensurePrivateFolder(xdg)) return xdg;
    std::string home, temporary;
    if (fs::path base = homeBase(home); !base.empty()) return base;
    if (fs::path base = temporaryBase(temporary); !base.empty()) return base;
    refusal = "Err: Runtime folder refused: " + home + "; " + temporary +
              ": no named mutex and no window lookup, so a second copy cannot be found";
    return {};
}

std::string canonicalText(const fs::path& path) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    return (ec ? path : canonical).string();
}

}  // namespace

void settleRuntimeDirectory() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) return;
    std::string refusal;
    const fs::path base = userBase(refusal);
    if (!refusal.empty()) std::fprintf(stderr, "%s\n", refusal.c_str());
    if (!base.empty()) ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
}

std::string runtimeRefusal() {
    std::string refusal;
    userBase(refusal);
    return refusal;
}

std::string nameDigest(std::string_view name) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(name.data(), qsizetype(name.size())), QCryptographicHash::Sha1);
    return digest.toHex().left(16).toStdString();
}

fs::path runtimeFolder() {
    std::string refusal;
    const fs::path base = userBase(refusal);
    if (base.empty()) return {};
    const std::string scope =
        canonicalText(winpath::programFolderHost()) + '\n' + canonicalText(winpath::driveCRoot());
    const fs::path folder = base / ("al3-" + nameDigest(scope));
    return ensurePrivateFolder(folder) ? folder : fs::path();
}

}  // namespace platform::process
