// Windows-1252 table: 0x80-0x9F differ from Latin-1, the rest maps one to one.
#include "platform/Cp1252.h"

#include <array>

namespace platform::cp1252 {
namespace {

// The table holds 32 code points for bytes 0x80 to 0x9F, indexed by the byte minus 0x80. toUnicode
// reads it forward and toByte searches it backward.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code point's range chooses 1 to 4 bytes. For example, 0xE9 is below 0x800, so it becomes the
// two bytes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

char32_t toUnicode(unsigned char byte) {
    // Bytes below 0x80 and from 0xA0 up are their own code points.
    return (byte >= 0x80 && byte < 0xA0) ? kHigh[byte - 0x80] : char32_t(byte);
}

unsigned char toByte(char32_t c) {
    // Only characters outside these ranges need the search through the table.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return (unsigned char)c;
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) return (unsigned char)(0x80 + i);
    // 0 stands for "no byte"; fromUtf8 turns it into '?' unless the character itself was 0.
    return 0;
}

namespace {

struct Sequence {
    char32_t codePoint = 0;
    size_t length = 0;  // 0: the byte starts no valid sequence
};

// The character at i when a valid UTF-8 sequence starts there.
Sequence sequenceAt(std::string_view s, size_t i) {
    const unsigned char b = (unsigned char)s[i];
    if (b < 0x80) return {char32_t(b), 1};
    // Lead bytes C2–DF, E0–EF and F0–F4 start sequences of 2, 3 and 4 bytes. C0, C1 and F5 upward
    // could only start overlong or too-large forms, so they get 0 extras and are invalid.
    const int extra = (b >= 0xC2 && b < 0xE0)   ? 1
                      : (b >= 0xE0 && b < 0xF0) ? 2
                      : (b >= 0xF0 && b < 0xF5) ? 3
                                                : 0;
    char32_t c = extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // This test makes sure the last continuation byte exists, so a sequence cut off at the end of
    // the text is invalid.
    bool valid = extra > 0 && i + extra < s.size();
    for (int k = 1; valid && k <= extra; ++k) {
        const unsigned char next = (unsigned char)s[i + k];
        valid = (next & 0xC0) == 0x80;
        c = (c << 6) | (next & 0x3F);
    }
    // An overlong form, a surrogate or a value past the last code point is no character.
    if (valid)
        valid = c >= (extra == 2   ? 0x800u
                      : extra == 3 ? 0x10000u
                                   : 0x80u) &&
                c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    // For example, E0 80 80 decodes to 0, which is below 0x800, so it is refused as overlong.
    return valid ? Sequence{c, size_t(extra) + 1} : Sequence{};
}

}  // namespace

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    // Each byte yields at most one code point, so the byte count is an upper bound.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const Sequence sequence = sequenceAt(s, i);
        if (sequence.length > 0) {
            out += sequence.codePoint;
            i += sequence.length;
        } else {
            out += toUnicode((unsigned char)s[i]);  // a stray byte is taken as Windows-1252
            ++i;
        }
    }
    return out;
}

// Empty input is true, and so is plain ASCII. Any byte that starts no valid sequence makes the
// answer false.
bool isUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = sequenceAt(bytes, i).length;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string encodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

std::string toUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    // Every byte maps to some character, so this conversion never fails.
    for (unsigned char b : in) appendUtf8(out, toUnicode(b));
    return out;
}

std::string fromUtf8(std::string_view utf8) {
    std::string out;
    for (char32_t c : decodeUtf8(utf8)) {
        const unsigned char b = toByte(c);
        // A code point with no Windows-1252 byte, such as any code point above 0xFF that is not in
        // the table, becomes '?'.
        out += (b == 0 && c != 0) ? '?' : char(b);
    }
    return out;
}

}  // namespace platform::cp1252
