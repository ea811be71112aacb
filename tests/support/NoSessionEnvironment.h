// The environment of a program started outside a desktop session, restored when it goes.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace support {

// No XDG_RUNTIME_DIR; TMPDIR is a folder of the test's own under `root` (mode 01777, every
// user's), HOME one of mode 0700 with a path as short as a real home's (a socket's path is short).
// What the variables were comes back at the end, and the home goes.
class NoSessionEnvironment {
public:
    explicit NoSessionEnvironment(const std::filesystem::path& root);
    ~NoSessionEnvironment();
    NoSessionEnvironment(const NoSessionEnvironment&) = delete;
    NoSessionEnvironment& operator=(const NoSessionEnvironment&) = delete;

    const std::filesystem::path home, temporary;
    // The runtime folder's stable name in the temporary folder, which anyone may make first.
    const std::filesystem::path stableName;

private:
    std::map<std::string, std::string> saved_;
};

}  // namespace support
