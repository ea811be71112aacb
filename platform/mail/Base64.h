// Base64 (RFC 4648) for header words and attachments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::mail {

// The bytes as one base64 text, padded with "=".
std::string base64(std::string_view bytes);

// A line of the attachment's body encodes this many bytes (76 characters, RFC 2045).
inline constexpr size_t kBytesPerLine = 57;

// The bytes as base64 lines of 76 characters, each ended by CR LF, appended to `out`.
void appendBase64Lines(std::string_view bytes, std::string& out);

// How many characters appendBase64Lines makes of that many bytes.
uint64_t base64LinesSize(uint64_t bytes);

}  // namespace platform::mail
