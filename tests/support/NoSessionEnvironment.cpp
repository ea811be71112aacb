// Saves the three variables, points them at the test's folders, and puts them back.
#include "tests/support/NoSessionEnvironment.h"

#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace support {
namespace fs = std::filesystem;
namespace {

constexpr const char* kVariables[] = {"HOME", "TMPDIR", "XDG_RUNTIME_DIR"};

fs::path shortHome() {
    char name[] = "/tmp/al3-home-XXXXXX";
    return ::mkdtemp(name) ? fs::path(name) : fs::path();
}

}  // namespace

NoSessionEnvironment::NoSessionEnvironment(const fs::path& root)
    : home(shortHome()),
      temporary(root / "tmp"),
      stableName(temporary / ("al3-runtime-" + std::to_string(::geteuid()))) {
    for (const char* name : kVariables)
        if (const char* value = std::getenv(name)) saved_[name] = value;
    fs::create_directories(temporary);
    fs::permissions(temporary, fs::perms(01777));
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("TMPDIR", temporary.c_str(), 1);
}

NoSessionEnvironment::~NoSessionEnvironment() {
    std::error_code ec;
    fs::remove_all(home, ec);
    for (const char* name : kVariables) {
        if (saved_.count(name))
            ::setenv(name, saved_[name].c_str(), 1);
        else
            ::unsetenv(name);
    }
}

}  // namespace support
