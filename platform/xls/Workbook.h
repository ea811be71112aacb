// The Excel 97-2003 workbook (BIFF8 in an OLE2 compound file) of the grids: cell texts and colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Status.h"

namespace platform::xls {

// Excel's own limits for one sheet of a 97-2003 workbook.
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;
inline constexpr int kMaxTextLength = 32767;

// What a cell held in the workbook read: only a text goes back into a workbook as it came, the
// others as the text the spreadsheet showed for them.
enum class Origin : uint8_t { Text, Number, Boolean, Error, Formula };

// Colours are 0x00BBGGRR, as VB writes them; no value means the sheet's automatic colour.
struct Cell {
    std::string text;  // UTF-8
    std::optional<int32_t> foreColour;
    std::optional<int32_t> backColour;
    Origin origin = Origin::Text;
    bool operator==(const Cell&) const = default;
};

struct Sheet {
    std::string name;
    std::map<std::pair<int, int>, Cell> cells;  // (row, column), both from 0
};

// Why a workbook could not be written or read: an errno where the file failed, kRefused where
// the bytes or the sheet were refused.
inline constexpr int32_t kRefused = -1;
inline Status refused(std::string why) { return Status::failure(kRefused, std::move(why)); }

// The compound file's bytes for one sheet.
Status encodeWorkbook(const Sheet& sheet, std::string& bytes);
// Every worksheet of a compound file's workbook; damaged or foreign bytes are refused.
Status decodeWorkbook(std::string_view bytes, std::vector<Sheet>& sheets);
// Whether the bytes are a compound file whose workbook stream opens as BIFF8 (the quick test).
Status probeWorkbook(std::string_view bytes);

// Replaces the file as a whole, so a failed export never leaves half a workbook.
Status writeWorkbook(const std::filesystem::path& file, const Sheet& sheet);
Status readWorkbook(const std::filesystem::path& file, std::vector<Sheet>& sheets);
Status probeWorkbookFile(const std::filesystem::path& file);

}  // namespace platform::xls
