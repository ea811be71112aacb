// Mapping a UNC path onto the local folder of one of this machine's disk shares.
#include <vector>

#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/SystemQueries.h"
#include "platform/LogText.h"

namespace Lib_Systeme {

std::string ChangeUNCFolder2LocalFolder(const std::string& uncPath, const std::string& computerName) {
    std::vector<ShareInfo> shares;
    // With no share listed, or the listing failing, the path comes back unchanged and nothing is
    // logged.
    if (GetLocalShareList(shares, {}) < 1) return uncPath;
    Lib_Public::TraceLogEncadre(
        -1, -1, -1, "Shared Paths List |UNC Path to Change: " + platform::logtext::visible(uncPath), "=",
        false);
    for (size_t index = 0; index < shares.size(); ++index) {
        const ShareInfo& share = shares[index];
        // Only shares of type 0, the disk shares, can hold a local folder.
        if (share.type != 0) continue;
        const std::string prefix = "\\\\" + computerName + "\\" + share.netName + "\\";
        // The prefix must begin the path, in any letter case.
        if (VBA::InStr(1, uncPath, prefix, true) != 1) continue;
        // One backslash between the share's folder and the rest, whichever way it is written.
        std::string local = share.path;
        while (local.ends_with("\\")) local.pop_back();
        // The prefix's last backslash is kept. "\\PC\Data\x\y" on share Data at "D:\Part\" becomes
        // "D:\Part" plus "\x\y", giving "D:\Part\x\y".
        local += uncPath.substr(prefix.size() - 1);
        const std::string number = Lib_Public::N2S(double(index), 2, 0, "0");
        Lib_Public::TraceLog(-1, -1, -1,
                             number + ": UNC: Local Path found: " + platform::logtext::visible(local));
        // FolderFound may create the folder. If it still is missing, the first matching share ends
        // the search, and later shares are not tried.
        if (!FolderFound(local)) return uncPath;
        Lib_Public::TraceLog(-1, -1, -1,
                             number + ": UNC: Path change from: " + platform::logtext::visible(uncPath) +
                                 " to: " + platform::logtext::visible(local));
        return local;
    }
    return uncPath;
}

}  // namespace Lib_Systeme
