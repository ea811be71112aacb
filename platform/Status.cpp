// The English texts of system errors, so log lines never follow the desktop's language.
#include "platform/Status.h"

#include <cstring>

namespace platform {

std::string errnoText(int error) {
    const char* text = strerrordesc_np(error);
    return text ? text : "Unknown error " + std::to_string(error);
}

Status Status::fromErrno(int error, std::string_view what) {
    std::string reason(what);
    if (!reason.empty()) reason += ": ";
    return {error, reason + errnoText(error)};
}

}  // namespace platform
