// Folder services: the cached existence test, level-by-level creation and the picker.
#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/RunState.h"
#include "platform/Dialogs.h"
#include "platform/LogText.h"
#include "platform/WinPath.h"

namespace Lib_Systeme {
namespace fs = std::filesystem;
namespace {

// Whole paths, upper-cased, each ending with one backslash.
std::string keyOf(const std::string& folder) {
    std::string key = VBA::Trim(folder);
    while (key.ends_with("\\")) key.pop_back();
    key += '\\';
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return key;
}

// Folder caches, only ever grown; a hit is still checked on disk, since a folder may be
// deleted while the program runs.
struct FolderCaches {
    // found and missing hold FolderFound's answers; lastVerified is the last request
    // VerificationEtCreationRepertoire walked; created and failed hold the levels it made or
    // stopped at, and failed also holds the requests that stopped.
    std::set<std::string> found;
    std::set<std::string> missing;
    std::string lastVerified;
    std::set<std::string> created;
    std::set<std::string> failed;
};

// One process-wide set of caches; resetFilesAndFolders replaces it with an empty one.
FolderCaches& caches() {
    static FolderCaches state;
    return state;
}

bool existsOnDisk(const std::string& folder) {
    const fs::path host = platform::winpath::toHost(folder);
    std::error_code ec;
    // An empty host path means the name could not be mapped and counts as no folder; the error
    // code keeps a failing query from throwing.
    return !host.empty() && fs::is_directory(host, ec);
}

bool makeLevel(const std::string& level) {
    const fs::path host = platform::winpath::toHost(level);
    if (host.empty()) return false;
    std::error_code ec;
    // The creation result is ignored and success is judged by the folder being there, so a level
    // that another process made at the same moment still counts.
    fs::create_directory(host, ec);
    return fs::is_directory(host, ec);
}

}  // namespace

void resetFilesAndFolders() {
    caches() = {};
    seams::failNextFileOperation(0);
    seams::slowNextSizeQuery({});
    seams::holdNextCopy({});
}

bool FolderFound(const std::string& folder) {
    if (VBA::Trim(folder).empty()) return false;
    FolderCaches& cache = caches();
    const std::string key = keyOf(folder);
    // A cached hit is trusted only while the disk agrees; otherwise the key leaves the cache and
    // the full test runs.
    if (cache.found.count(key) && existsOnDisk(folder)) return true;
    cache.found.erase(key);
    if (cache.missing.count(key) && !existsOnDisk(folder)) return false;
    cache.missing.erase(key);
    if (existsOnDisk(folder)) {
        cache.found.insert(key);
        return true;
    }
    // A missing folder is created, with a warning on failure, and the outcome is cached as found
    // or missing.
    VerificationEtCreationRepertoire(folder, true);
    const bool found = existsOnDisk(folder);
    (found ? cache.found : cache.missing).insert(key);
    return found;
}

void VerificationEtCreationRepertoire(const std::string& folder, bool warn) {
    std::string name = Lib_Public::NettoieNomDeDossier(folder);
    if (VBA::Trim(name).empty()) return;
    name = Lib_Public::CheckRep(name);
    FolderCaches& cache = caches();
    const std::string key = keyOf(name);
    // A request already made, or the last one walked, is skipped while its folder still exists.
    if ((cache.created.count(key) || cache.lastVerified == key) && existsOnDisk(name)) return;
    // A creation that failed is not attempted again for the same request.
    if (cache.lastVerified == key && cache.failed.count(key)) return;

    const bool unc = name.starts_with("\\\\");
    bool serverSkipped = false;
    std::string stoppedAt;
    for (size_t at = 0; at < name.size(); ++at) {
        // Backslashes at positions 0 to 2 are never a level, so the root "C:\" is not made and the
        // leading "\\" of a UNC path is passed. For "\\srv\share\a\", the backslash after "srv" is
        // skipped below, and the levels tried are "\\srv\share\" and then "\\srv\share\a\".
        if (name[at] != '\\' || at + 1 <= 3) continue;
        if (unc && !serverSkipped) {
            serverSkipped = true;
            continue;
        }
        const std::string level = name.substr(0, at + 1);
        if (existsOnDisk(level)) continue;
        if (makeLevel(level)) {
            cache.created.insert(keyOf(level));
            continue;
        }
        // A level holding '$', or one that already failed, does not stop the walk; deeper levels
        // are still tried.
        if (level.find('$') != std::string::npos || cache.failed.count(keyOf(level))) continue;
        stoppedAt = level;
        break;
    }
    // Both the stopping level and the whole request are recorded as failed. Together with
    // lastVerified, this makes an immediate repeat of the same request return early.
    if (!stoppedAt.empty()) {
        if (warn)
            Lib_Public::TraceLog(-1, -1, -1,
                                 "Folder '" + platform::logtext::visible(stoppedAt) + "' not found");
        cache.failed.insert(keyOf(stoppedAt));
        cache.failed.insert(key);
    }
    // This is set on success too, so a repeat returns early while the folder exists.
    cache.lastVerified = key;
}

std::string FolderSelect(const std::string& startPath, const std::string& title) {
    // The split's folder is read from the shared PbTRepFicExt, so it must be taken right after
    // this call.
    Lib_Public::EclateRepFicExt(startPath, "\\");
    std::string start = PbTRepFicExt.Rep;
    if (VBA::Trim(start).empty()) start = PbSDossierApplication;
    // A trailing backslash is dropped except from a one-character path.
    if (start.size() > 1 && start.ends_with("\\")) start.pop_back();
    const auto chosen =
        platform::dialogs::PickFolder(VBA::Trim(title).empty() ? "Sélectionnez un dossier: " : title, start);
    // A cancelled or blank choice gives "*".
    if (!chosen || VBA::Trim(*chosen).empty()) return "*";
    const std::string result = Lib_Public::CheckRep(*chosen);
    // The chosen path is returned even when the folder could not be made.
    if (!FolderFound(result)) VerificationEtCreationRepertoire(result, true);
    return result;
}

}  // namespace Lib_Systeme
