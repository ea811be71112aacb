// Runtime folder: XDG_RUNTIME_DIR (else a private folder in the temporary folder), then one
// subfolder per program folder and C: root, so side-by-side installs and tests never meet.
#include "platform/process/RuntimeFolder.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>

#include <QByteArray>
#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Status.h"
#include "platform/WinPath.h"

namespace platform::process {
namespace fs = std::filesystem;
namespace {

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
    return "writable by group or others";
}

// Renames what is at `path` to a free name beside it, never over anything; empty when it cannot.
fs::path moveAside(const fs::path& path) {
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const fs::path aside = path.string() + ".moved-" + std::to_string(random());
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno != EEXIST) break;
    }
    return {};
}

// The temporary folder is every user's, so the stable name there may already be taken: by a
// folder someone else made, a link or a file. That is moved aside when this process may (root
// may), never used; else the runtime folder is refused. Every process of the user takes the
// same name, so that a second copy meets the first one. `said` gets the line to report.
fs::path fallbackBase(std::string& said) {
    std::error_code ec;
    const fs::path fallback = fs::temp_directory_path(ec) / ("al3-runtime-" + std::to_string(::geteuid()));
    for (int attempt = 0;; ++attempt) {
        ::mkdir(fallback.c_str(), 0700);
        struct stat info {};
        if (::lstat(fallback.c_str(), &info) != 0) {
            said = "Err: Runtime folder refused: " + fallback.string() + ": " + errnoText(errno);
            return {};
        }
        if (S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0) {
            if ((info.st_mode & 077) != 0) ::chmod(fallback.c_str(), 0700);
            return fallback;
        }
        // Taken again right after it was moved: someone contends for it, so it is left to them.
        const fs::path aside = attempt == 0 ? moveAside(fallback) : fs::path();
        if (aside.empty()) {
            said = "Err: Runtime folder refused: " + fallback.string() + " is " + ownerText(info) +
                   ": no named mutex and no window lookup";
            return {};
        }
        said = "Warning: Runtime folder " + fallback.string() + " was " + ownerText(info) +
               ": moved aside to " + aside.string();
    }
}

fs::path userBase() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && ensurePrivateFolder(xdg)) return xdg;
    std::string said;
    return fallbackBase(said);
}

std::string canonicalText(const fs::path& path) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    return (ec ? path : canonical).string();
}

}  // namespace

void settleRuntimeDirectory() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) return;
    std::string said;
    const fs::path base = fallbackBase(said);
    if (!said.empty()) std::fprintf(stderr, "%s\n", said.c_str());
    if (!base.empty()) ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
}

std::string nameDigest(std::string_view name) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(name.data(), qsizetype(name.size())), QCryptographicHash::Sha1);
    return digest.toHex().left(16).toStdString();
}

fs::path runtimeFolder() {
    const fs::path base = userBase();
    if (base.empty()) return {};
    const std::string scope =
        canonicalText(winpath::programFolderHost()) + '\n' + canonicalText(winpath::driveCRoot());
    const fs::path folder = base / ("al3-" + nameDigest(scope));
    return ensurePrivateFolder(folder) ? folder : fs::path();
}

}  // namespace platform::process
