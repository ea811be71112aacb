// Writes one sheet as a BIFF8 workbook stream: fonts and formats for the colours used, shared
// strings for the texts, one record per cell.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <QString>

#include "platform/xls/Biff8.h"
#include "platform/xls/Bytes.h"
#include "platform/xls/CompoundFile.h"
#include "platform/xls/Workbook.h"

namespace platform::xls {
namespace {

using namespace biff8;
using namespace bytes;

// The style XFs written before the first cell XF.
constexpr int kStyleFormats = 15;
// Cell XFs made for the sheet's colour combinations are numbered from here, in the order they are
// first met.
constexpr uint16_t kFirstCellFormat = 16;  // 15 is the default cell format
constexpr const char* kFontName = "Arial";

// Writes the 16-bit id and 16-bit length, then the body; a body must fit in 16 bits, which
// `sharedStrings` keeps to by splitting.
void record(std::string& out, uint16_t id, const std::string& body) {
    put16(out, id);
    put16(out, uint32_t(body.size()));
    out += body;
}

// Each code unit is written as 16 bits with `put16`; surrogate pairs pass through as two units.
void putUtf16(std::string& out, const std::u16string& text) {
    for (char16_t c : text) put16(out, c);
}

std::string bof(uint16_t type) {
    std::string b;
    put16(b, kBiff8Version);
    put16(b, type);
    put16(b, 0x0DBB);  // build and year of the format's first writer
    put16(b, 0x07CC);
    put32(b, 0);
    put32(b, 0x06);  // lowest version that can read it: BIFF8
    return b;
}

// A 14-byte fixed part, as the reader requires, then the name. The colour index sits at offset 4,
// where the reader takes it.
std::string font(uint16_t colourIndex) {
    std::string b;
    put16(b, 200);  // 10 points, in twentieths
    put16(b, 0);
    put16(b, colourIndex);
    put16(b, 400);  // normal weight
    put16(b, 0);
    put8(b, 0);
    put8(b, 0);
    put8(b, 0);
    put8(b, 0);
    put8(b, uint32_t(std::char_traits<char>::length(kFontName)));
    // A flags byte of 0 means the name's bytes are written as they are, one per character.
    put8(b, 0);  // single-byte characters
    b += kFontName;
    return b;
}

// A 20-byte XF: font at 0, number format at 2, pattern bits from bit 26 of the word at 14, pattern
// colour in the low seven bits at 18, the fields the reader takes.
std::string xf(uint16_t fontIndex, bool style, std::optional<uint16_t> fill) {
    std::string b;
    put16(b, fontIndex);
    put16(b, 0);                        // General number format
    put16(b, style ? 0xFFF5 : 0x0001);  // locked; a style has no parent, a cell the Normal style
    put8(b, 0x20);                      // bottom aligned
    put8(b, 0);
    put8(b, 0);
    put8(b, style ? 0 : 0x48);      // a cell states its own font and fill
    put32(b, 0);                    // no borders
    // Pattern 1 sets the bits the reader treats as filled.
    put32(b, fill ? 1u << 26 : 0);  // solid pattern when filled
    // The pattern colour fills the low seven bits and the background colour the seven above.
    put16(b, (fill ? *fill : kAutomaticPatternColour) | kAutomaticBackColour << 7);
    return b;
}

// The workbook's colours: each distinct colour of the sheet takes one palette entry.
class Palette {
public:
    // A colour already present succeeds without a new entry; false only when a new colour meets a
    // full palette.
    bool add(int32_t colour) {
        if (std::find(colours_.begin(), colours_.end(), colour) != colours_.end()) return true;
        if (colours_.size() == size_t(kCustomColours)) return false;
        colours_.push_back(colour);
        return true;
    }
    // Only meaningful for colours that `add` accepted; the index is the position in insertion
    // order after the fixed colours.
    uint16_t index(int32_t colour) const {
        return uint16_t(kFirstCustomColour +
                        (std::find(colours_.begin(), colours_.end(), colour) - colours_.begin()));
    }
    // Always writes all `kCustomColours` entries. Unused slots keep the defaults, and each colour
    // is split red in the low byte, then green, then blue.
    std::string body() const {
        std::string b;
        put16(b, kCustomColours);
        for (int i = 0; i < kCustomColours; ++i) {
            if (size_t(i) < colours_.size()) {
                const uint32_t c = uint32_t(colours_[i]);
                put8(b, c & 0xFF);
                put8(b, c >> 8 & 0xFF);
                put8(b, c >> 16 & 0xFF);
            } else {
                for (uint8_t v : kDefaultPalette[i]) put8(b, v);
            }
            put8(b, 0);
        }
        return b;
    }

private:
    std::vector<int32_t> colours_;
};

// Shared strings: the first SST record, then CONTINUE records; a text cut between two records
// starts its rest with the byte that says its characters are two bytes wide.
void sharedStrings(std::string& out, const std::vector<std::u16string>& strings, uint32_t total) {
    // `total` counts every LABELSST cell and the second field counts the distinct strings.
    std::string body;
    put32(body, total);
    put32(body, uint32_t(strings.size()));
    uint16_t id = kSst;
    auto flush = [&] {
        record(out, id, body);
        body.clear();
        id = kContinue;
    };
    for (const std::u16string& s : strings) {
        // A string starts a new record unless its 3-byte header and its first 2-byte character
        // fit, or only the header for an empty string. The header is therefore never split.
        if (body.size() + 3 + (s.empty() ? 0 : 2) > kMaxRecordBody) flush();
        put16(body, uint32_t(s.size()));
        put8(body, 1);
        for (size_t i = 0; i < s.size();) {
            // Room counted in whole two-byte characters, so no character is split between records.
            size_t room = (kMaxRecordBody - body.size()) / 2;
            if (room == 0) {
                flush();
                // The continuation begins with flags 1, the wide width that the reader's `chars`
                // expects after a boundary.
                put8(body, 1);
                room = (kMaxRecordBody - 1) / 2;
            }
            const size_t n = std::min(room, s.size() - i);
            putUtf16(body, s.substr(i, n));
            i += n;
        }
    }
    // The last, possibly partial record is always written, so even an empty table yields one SST
    // record with its two counts.
    flush();
}

Status checkSheetName(const std::u16string& name) {
    // Names of 1 to 31 characters, with none of the listed characters.
    if (name.empty() || name.size() > 31) return refused("sheet name must have 1 to 31 characters");
    if (name.find_first_of(u"[]:*?/\\") != std::u16string::npos)
        return refused("sheet name holds a character Excel refuses");
    return {};
}

}  // namespace

Status encodeWorkbook(const Sheet& sheet, std::string& bytesOut) {
    const std::u16string sheetName = QString::fromStdString(sheet.name).toStdU16String();
    if (Status o = checkSheetName(sheetName); !o.ok()) return o;

    Palette palette;
    std::vector<int32_t> fontColours;
    // The first pass checks every position and collects all palette and font colours before any
    // record is built, so indexes are final when cells are encoded.
    for (const auto& [at, cell] : sheet.cells) {
        const auto [row, column] = at;
        if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
            return refused("cell outside the sheet: row " + std::to_string(row) + ", column " +
                           std::to_string(column));
        // Fore and back colours share one palette, so the limit is on their distinct union.
        for (const auto& colour : {cell.foreColour, cell.backColour})
            if (colour && !palette.add(*colour)) return refused("more colours than a workbook palette holds");
        if (cell.foreColour &&
            std::find(fontColours.begin(), fontColours.end(), *cell.foreColour) == fontColours.end())
            fontColours.push_back(*cell.foreColour);
    }
    // Cells without a fore colour use font 0. Coloured fonts follow the four default fonts and the
    // unused number 4, so the second distinct fore colour gets font 6.
    auto fontIndex = [&](const Cell& cell) -> uint16_t {
        if (!cell.foreColour) return 0;
        const auto k =
            std::find(fontColours.begin(), fontColours.end(), *cell.foreColour) - fontColours.begin();
        return uint16_t(5 + k);  // font 4 does not exist in this format
    };

    std::map<std::pair<uint16_t, int>, uint16_t> formats;  // (font, fill or -1) -> format
    std::vector<std::u16string> strings;
    std::map<std::u16string, uint32_t> stringIndex;
    uint32_t labels = 0;
    std::string cells;
    int firstRow = kMaxRows, lastRow = -1, firstColumn = kMaxColumns, lastColumn = -1;
    for (const auto& [at, cell] : sheet.cells) {
        const auto [row, column] = at;
        // Empty cells without colours are left out, as the reader would drop them anyway.
        if (cell.text.empty() && !cell.foreColour && !cell.backColour) continue;
        const std::pair<uint16_t, int> key{fontIndex(cell),
                                           cell.backColour ? palette.index(*cell.backColour) : -1};
        const uint16_t format =
            formats.try_emplace(key, uint16_t(kFirstCellFormat + formats.size())).first->second;
        std::string b;
        put16(b, row);
        put16(b, column);
        put16(b, format);
        if (cell.text.empty()) {
            record(cells, kBlank, b);
        } else {
            const std::u16string text = QString::fromStdString(cell.text).toStdU16String();
            if (text.size() > size_t(kMaxTextLength))
                return refused("text longer than a cell holds at row " + std::to_string(row) + ", column " +
                               std::to_string(column));
            // Equal texts share one table entry, indexed at their first occurrence.
            const auto [it, added] = stringIndex.try_emplace(text, uint32_t(strings.size()));
            if (added) strings.push_back(text);
            put32(b, it->second);
            record(cells, kLabelSst, b);
            ++labels;
        }
        // The bounds cover only the cells actually written, for the DIMENSIONS record.
        firstRow = std::min(firstRow, row);
        lastRow = std::max(lastRow, row);
        firstColumn = std::min(firstColumn, column);
        lastColumn = std::max(lastColumn, column);
    }

    std::string globals;
    record(globals, kBof, bof(kGlobalsType));
    std::string b;
    put16(b, 1200);  // texts are UTF-16
    record(globals, kCodepage, b);
    b.clear();
    for (uint32_t v : {0u, 0u, 0x3A5Cu, 0x2328u, 0x38u, 0u, 0u, 1u, 0x258u}) put16(b, v);
    record(globals, kWindow1, b);
    // Fonts 0 to 3 are automatic. The reader supplies slot 4 itself, so the coloured fonts written
    // next are read as 5 onward, matching `fontIndex`.
    for (int i = 0; i < 4; ++i) record(globals, kFont, font(kAutomaticFontColour));
    for (int32_t colour : fontColours) record(globals, kFont, font(palette.index(colour)));
    // The 15 style XFs, then the default cell XF, which is number 15.
    for (int i = 0; i < kStyleFormats; ++i) record(globals, kXf, xf(0, true, std::nullopt));
    record(globals, kXf, xf(0, false, std::nullopt));
    std::vector<std::pair<uint16_t, int>> byFormat(formats.size());
    // Puts the keys in the order of their XF numbers, so each XF record lands at the number that
    // cells refer to.
    for (const auto& [key, format] : formats) byFormat[format - kFirstCellFormat] = key;
    for (const auto& [fontNo, fill] : byFormat)
        record(globals, kXf,
               xf(fontNo, false, fill < 0 ? std::nullopt : std::optional<uint16_t>(uint16_t(fill))));
    b.clear();
    put16(b, 0x8000);  // built-in style on format 0: Normal
    put8(b, 0);
    put8(b, 0xFF);
    record(globals, kStyle, b);
    record(globals, kPalette, palette.body());
    b.clear();
    put32(b, 0);  // the sheet's offset, set below
    put8(b, 0);
    put8(b, 0);
    put8(b, uint32_t(sheetName.size()));
    put8(b, 1);
    putUtf16(b, sheetName);
    // The offset field is the first body field of the BOUNDSHEET about to be written, just past
    // its 4-byte header.
    const size_t sheetOffsetAt = globals.size() + 4;
    record(globals, kBoundSheet, b);
    sharedStrings(globals, strings, labels);
    record(globals, kEof, {});

    std::string ws;
    record(ws, kBof, bof(kWorksheetType));
    b.clear();
    // An empty sheet gets all-zero dimensions; otherwise the last row and column are given as one
    // past the last used.
    if (lastRow < 0) {
        put32(b, 0);
        put32(b, 0);
        put16(b, 0);
        put16(b, 0);
    } else {
        put32(b, firstRow);
        put32(b, lastRow + 1);
        put16(b, firstColumn);
        put16(b, lastColumn + 1);
    }
    put16(b, 0);
    record(ws, kDimensions, b);
    // The cell records sit between DIMENSIONS and WINDOW2.
    ws += cells;
    b.clear();
    for (uint32_t v : {0x06B6u, 0u, 0u, 0x40u, 0u, 0u, 0u, 0u, 0u}) put16(b, v);
    record(ws, kWindow2, b);
    record(ws, kEof, {});

    // The worksheet starts right after the globals, so its BOF offset is the globals' size,
    // patched into the BOUNDSHEET once known.
    set32(globals, sheetOffsetAt, uint32_t(globals.size()));
    return compound::pack("Workbook", globals + ws, bytesOut);
}

}  // namespace platform::xls
