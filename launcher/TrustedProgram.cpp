// The program's folder walked down through checked descriptors, the file looked at through it.
#include "launcher/TrustedProgram.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/TrustedFolder.h"
#include "platform/WinPath.h"

namespace fs = std::filesystem;
namespace trusted = platform::trustedfolder;

namespace {

// The comparison is lexical only and resolves no links. The root itself gives ".", which counts as
// under it; a folder outside the root gives a path starting with "..".
bool under(const fs::path& folder, const fs::path& root) {
    const fs::path below = folder.lexically_normal().lexically_relative(root.lexically_normal());
    return !below.empty() && *below.begin() != "..";
}

}  // namespace

ProgramRefusal untrustedProgram(const fs::path& program) {
    const fs::path folder = program.parent_path(), driveC = platform::winpath::driveCRoot();
    // The walk starts at the C: root when the folder lies under it, and at "/" otherwise, so every
    // folder on the way is checked.
    const trusted::Opened opened = trusted::open(under(folder, driveC) ? driveC : fs::path("/"), folder);
    // The refusal names the host path where the walk stopped, given as a Windows path.
    if (!opened.refusal.empty()) return {platform::winpath::fromHost(opened.at), opened.refusal};
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW reports a link as itself and not as its target, so the check below can
    // see it.
    if (!opened.fd || ::fstatat(opened.fd.get(), program.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    // ".exe" is added only to the Windows path that the message shows.
    const std::string at = platform::winpath::fromHost(program) + ".exe";
    if (S_ISLNK(info.st_mode)) return {at, "a symbolic link"};
    if (!S_ISREG(info.st_mode)) return {at, "not a normal file"};
    // An empty reason means no one else can write the file.
    const std::string why = trusted::othersCanWrite(info);
    return why.empty() ? ProgramRefusal{} : ProgramRefusal{at, why};
}
