// Opening a folder that only this user (or root) can change, as a secure shell checks the path
// of a key: whatever is read in it then is what its owner put there.
#pragma once

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "platform/UniqueFd.h"

namespace platform::trustedfolder {

struct Opened {
    UniqueFd fd;               // the folder, once every step was trusted
    std::filesystem::path at;  // the step refused or missing; empty once opened
    std::string refusal;       // why `at` is not trusted; empty when it is only missing
    bool missing() const { return !fd && refusal.empty(); }
};

// Why another account could change what these figures describe: it is owned by a user other
// than this process's and root, or group or others may write it; empty when none can.
std::string othersCanWrite(const struct stat& info);

enum class Missing { Stop, Create };

// Opens `folder`, which lies under `root`. The root is opened as named (it is where the
// configuration points); each folder below it from its parent's descriptor, never through a
// symbolic link. Every step, the root included, must be a folder owned by this process's user or
// by root that neither group nor others may write. With Missing::Create a missing step is made,
// mode 0700. A folder outside the root is refused.
Opened open(const std::filesystem::path& root, const std::filesystem::path& folder,
            Missing missing = Missing::Stop);

}  // namespace platform::trustedfolder
