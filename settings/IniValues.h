// Settings values in INI files: leading-number reads, control values, writes that report failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/IniFile.h"

namespace platform::forms {
class CheckBox;
class ComboBox;
}  // namespace platform::forms

namespace settings {

std::string readText(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& fallback);
// The leading number of the value taken to the nearest integer, halves to even (0 without one).
int32_t readInteger(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& fallback);
int16_t readInteger16(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& fallback);
int32_t integerOf(const std::string& text);

// The control refuses a value it cannot hold: reported as VB's "invalid property value".
void setValue(platform::forms::CheckBox& box, int32_t value, const std::string& caller);
void setIndex(platform::forms::ComboBox& list, int32_t index, const std::string& caller);

// One group's writes into one file, gathered and then written together. A value the file
// cannot hold (a line break) keeps the whole group out of it, and a write that fails ends the
// writes: the file never holds a change the operator did not make whole, and the group stays
// to be saved again.
class Writer {
public:
    struct Failure {
        std::string section, key;
        platform::ini::WriteStatus status;
    };

    explicit Writer(std::string file) : file_(std::move(file)) {}
    void operator()(const std::string& section, const std::string& key, const std::string& value);
    void operator()(const std::string& section, const std::string& key, int32_t value) {
        (*this)(section, key, std::to_string(value));
    }
    // True when every value was written.
    bool write();
    const std::string& file() const { return file_; }
    // Each refused value, or the write that failed.
    const std::vector<Failure>& failures() const { return failures_; }

private:
    struct Entry {
        std::string section, key, value;
    };
    std::string file_;
    std::vector<Entry> entries_;
    std::vector<Failure> failures_;
};

// Why a value was not written, in the operator's words ("la valeur contient un saut de ligne").
std::string failureText(platform::ini::WriteStatus status);

// "01" for row or base 0: the number from 1 on two digits.
std::string twoDigits(int number);

}  // namespace settings
