// Base64 of header words and of the attachment's lines.
#include "platform/mail/Base64.h"

namespace platform::mail {
namespace {

// Encodes bytes as padded base64, either as one text or as CR LF–ended lines, with a size function
// that gives the line form's exact length ahead of time. Both forms share append, which turns each
// group of three bytes into four characters.
const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void append(std::string_view bytes, std::string& out) {
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t b0 = uint8_t(bytes[i]);
        const uint32_t b1 = i + 1 < bytes.size() ? uint8_t(bytes[i + 1]) : 0;
        const uint32_t b2 = i + 2 < bytes.size() ? uint8_t(bytes[i + 2]) : 0;
        const uint32_t n = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        // A short last group pads with "=": one byte "M" gives "TQ==".
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
}

}  // namespace

std::string base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    append(bytes, out);
    return out;
}

void appendBase64Lines(std::string_view bytes, std::string& out) {
    out.reserve(out.size() + size_t(base64LinesSize(bytes.size())));
    for (size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
        // 57 bytes make 19 whole groups, 76 characters, so only the last line can carry padding.
        append(bytes.substr(at, kBytesPerLine), out);
        out += "\r\n";
    }
}

uint64_t base64LinesSize(uint64_t bytes) {
    // Lines round up: 58 bytes make 2 lines, 80 characters and 4 line-end bytes, 84 in all; 0
    // bytes make 0.
    const uint64_t lines = (bytes + kBytesPerLine - 1) / kBytesPerLine;
    return (bytes + 2) / 3 * 4 + 2 * lines;
}

}  // namespace platform::mail
