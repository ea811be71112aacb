// The per-user runtime folder of one install on one C: root: where mutexes and windows meet.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::process {

// Created on first use (mode 0700); empty when no safe folder can be had.
std::filesystem::path runtimeFolder();

// Outside a desktop session (a root shell, a service) XDG_RUNTIME_DIR is not set: names the
// private folder the runtime folder then falls back to, so that Qt, started after this, uses it
// too instead of warning about its own. That folder is "al3-runtime" in the user's state folder
// (~/.local/state), made private and reached only through folders no other account can change;
// when the home offers none, the temporary folder's "al3-runtime-<uid>", only when it is the
// user's own of mode 0700, else the first of "al3-runtime-<uid>-1", "-2"... that is. Otherwise
// there is none, with runtimeRefusal()'s line on standard error.
void settleRuntimeDirectory();

// Why no runtime folder can be had, as one line for the log; empty when one can. Without it no
// copy can find another.
std::string runtimeRefusal();

// A short, file-name-safe digest of a name.
std::string nameDigest(std::string_view name);

}  // namespace platform::process
