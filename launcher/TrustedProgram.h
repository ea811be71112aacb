// Whether the main program the launcher starts could only have been put there by this account.
#pragma once

#include <filesystem>
#include <string>

struct ProgramRefusal {
    std::string at;   // the Windows path of the folder or file refused; empty when none is
    std::string why;  // as the batch runner says it
    explicit operator bool() const { return !at.empty(); }
};

// The batch runner's rule for what it starts: the folders from the C: root down (from the host's
// root for a program folder outside it) and the program file itself must be owned by this account
// or root, writable by no one else, and reached without a link. A missing file is not refused
// here: its start fails and says so.
ProgramRefusal untrustedProgram(const std::filesystem::path& program);
