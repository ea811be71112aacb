// A failure told as a value: a number and a reason, where a layer of platform reports one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Status {
    int32_t number = 0;  // errno, a Winsock or SMTP number, or a layer's own; 0 is success
    std::string reason;  // what went wrong, in English for the log; empty on success

    bool ok() const { return number == 0; }
    static Status success() { return {}; }
    static Status failure(int32_t number, std::string reason) { return {number, std::move(reason)}; }
    // errno with the system's English text (never the desktop's language), after `what`.
    static Status fromErrno(int error, std::string_view what = {});
};

// The system's English text of an errno, whatever the process locale.
std::string errnoText(int error);

}  // namespace platform
