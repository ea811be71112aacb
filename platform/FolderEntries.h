// Acting on the entries of a folder that another account may write: each entry is listed, checked
// and removed through one descriptor of the folder, by its own name there, never through a path
// built again from that name (where a backslash, "..", or a link planted as a folder would lead
// elsewhere).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "platform/UniqueFd.h"

namespace platform::folderentries {

// A name this system could have made: not "." or "..", no "/", no backslash (a Windows
// separator once the name is read as a Windows path), no control character.
bool isPlainName(std::string_view name);

class Folder {
public:
    // errno is kept when the folder cannot be opened.
    explicit Folder(const std::filesystem::path& folder);

    bool isOpen() const { return bool(fd_); }
    const std::filesystem::path& path() const { return path_; }
    // The names of its entries, "." and ".." left out; empty when it cannot be read.
    std::vector<std::string> names() const;
    // The entry itself, a link not followed; false with errno set.
    bool statOf(const std::string& name, struct stat& info) const;
    // Removes the entry when it is still the one that was checked (same device, inode and type);
    // a folder is never removed. 0, or an errno (ESTALE when the name now holds another entry).
    int removeChecked(const std::string& name, const struct stat& checked) const;

private:
    std::filesystem::path path_;
    UniqueFd fd_;
};

}  // namespace platform::folderentries
