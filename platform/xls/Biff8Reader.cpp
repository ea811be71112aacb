// Reads the worksheets of a BIFF8 workbook stream: the cells' texts (figures under their number
// formats, booleans, errors and formula results as the spreadsheet showed them) and colours; every length and
// index is checked against what is really there, and every record is read once.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "platform/xls/Biff8.h"
#include "platform/xls/Bytes.h"
#include "platform/xls/CellTexts.h"
#include "platform/xls/CompoundFile.h"
#include "platform/xls/NumberFormats.h"
#include "platform/xls/Workbook.h"

namespace platform::xls {
namespace {

using namespace biff8;
using namespace bytes;

struct RecordView {
    uint16_t id = 0;
    std::string_view body;
};

class Records {
public:
    Records(std::string_view stream, size_t at) : stream_(stream), at_(at) {}
    // False at the end of the stream; a record running past the end is an error.
    bool next(RecordView& r, Status& error) {
        // Fewer than four bytes left counts as the end, not as an error, so one to three stray
        // trailing bytes are passed over without complaint.
        if (at_ + 4 > stream_.size()) return false;
        r.id = uint16_t(get16(stream_, at_));
        const size_t length = get16(stream_, at_ + 2);
        // A length is at most 0xFFFF. On a truncated record the error is set and false is
        // returned, so callers tell end from damage by `error.ok()`.
        if (at_ + 4 + length > stream_.size()) {
            error = refused("record runs past the end of the workbook (truncated)");
            return false;
        }
        r.body = stream_.substr(at_ + 4, length);
        // Moves past the 4-byte header and the body: a record at 100 with length 10 leaves the
        // position at 114.
        at_ += 4 + length;
        return true;
    }
    // Reads the next id without consuming the record; callers use it to collect CONTINUE records
    // until some other record follows.
    bool peekId(uint16_t& id) const {
        if (at_ + 4 > stream_.size()) return false;
        id = uint16_t(get16(stream_, at_));
        return true;
    }
    // The offset just past the last consumed record; readGlobals and readSheet hand it out as
    // their `end`.
    size_t position() const { return at_; }

private:
    std::string_view stream_;
    size_t at_;
};

std::string utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

// Characters of a string: one byte each (Latin-1) or two (UTF-16).
void appendChars(std::u16string& out, std::string_view data, bool wide) {
    // The loop stops at `i + 1 < size`, so an odd last byte is dropped rather than read past the
    // end.
    if (wide) {
        for (size_t i = 0; i + 1 < data.size(); i += 2) out.push_back(char16_t(get16(data, i)));
    } else {
        // The cast through `uint8_t` keeps bytes above 0x7F from sign-extending, so each byte
        // becomes the code point of the same value.
        for (char c : data) out.push_back(char16_t(uint8_t(c)));
    }
}

// A record's body and its CONTINUE records: the shared-string table, a formula's text result.
class ContinuedText {
public:
    // Segments are views kept in the order added, and reading starts at the first. The viewed
    // bytes must outlive this object.
    void add(std::string_view segment) { segments_.push_back(segment); }

    // Each string is a 16-bit length and a flags byte. Flag 0x08 adds a 16-bit run count and flag
    // 0x04 a 32-bit extension size; both blocks are skipped after the characters. For example,
    // flags 0x09 with 2 runs skips 8 bytes once the Latin-1 characters have been read.
    Status readSharedStrings(std::vector<std::u16string>& out) {
        uint32_t unique = 0;
        // The first four bytes, a total count, are not used; only the unique count at bytes 4 to 7
        // drives the loop.
        if (!skip(4) || !u32(unique)) return refused("shared strings truncated");
        // The count comes from the file, but every read fails once the segments run out, so a
        // large count ends in a refusal instead of reading past the data.
        for (uint32_t n = 0; n < unique; ++n) {
            uint32_t length = 0, flags = 0, runs = 0, ext = 0;
            if (!u16(length) || !u8(flags)) return refused("shared strings truncated");
            if ((flags & 0x08) && !u16(runs)) return refused("shared strings truncated");
            if ((flags & 0x04) && !u32(ext)) return refused("shared strings truncated");
            std::u16string text;
            // Run and extension bytes are skipped with `u8`, which crosses a segment boundary
            // without expecting a flags byte; only the characters get that treatment.
            if (!chars(length, flags & 0x01, text) || !skip(size_t(runs) * 4) || !skip(ext))
                return refused("shared strings truncated");
            out.push_back(std::move(text));
        }
        return {};
    }

    // A text of a 16-bit length and a flags byte (a formula's STRING record).
    bool readText(std::u16string& out) {
        uint32_t length = 0, flags = 0;
        return u16(length) && u8(flags) && chars(length, flags & 0x01, out);
    }

private:
    // True only while a segment remains and its bytes are used up; past the last segment it is
    // false, which is why `u8` and `chars` test `segment_` separately.
    bool atSegmentEnd() const { return segment_ < segments_.size() && offset_ >= segments_[segment_].size(); }
    bool u8(uint32_t& v) {
        while (atSegmentEnd()) ++segment_, offset_ = 0;
        if (segment_ >= segments_.size()) return false;
        v = get8(segments_[segment_], offset_++);
        return true;
    }
    bool u16(uint32_t& v) {
        uint32_t a, b;
        if (!u8(a) || !u8(b)) return false;
        // Little-endian: the first byte is the low one.
        v = a | b << 8;
        return true;
    }
    bool u32(uint32_t& v) {
        uint32_t a, b;
        if (!u16(a) || !u16(b)) return false;
        v = a | b << 16;
        return true;
    }
    bool skip(size_t n) {
        // Skips byte by byte so that a skip can span several segments.
        for (uint32_t v; n > 0; --n)
            if (!u8(v)) return false;
        return true;
    }
    // A string's characters may continue in the next record, which then begins with its flags.
    bool chars(size_t count, bool wide, std::u16string& out) {
        while (count > 0) {
            if (segment_ >= segments_.size()) return false;
            // A string cut at a record boundary resumes with a fresh flags byte in the next
            // segment, and that byte may switch between one and two bytes per character.
            if (atSegmentEnd()) {
                ++segment_;
                offset_ = 0;
                uint32_t flags;
                if (!u8(flags)) return false;
                wide = flags & 0x01;
                continue;
            }
            const std::string_view rest = segments_[segment_].substr(offset_);
            const size_t width = wide ? 2 : 1;
            // Takes as many whole characters as the segment holds. For 5 wide characters with 7
            // bytes left, n is 3 and 6 bytes are consumed. The next pass then finds one byte,
            // computes n = 0 and fails.
            const size_t n = std::min(count, rest.size() / width);
            if (n == 0) return false;  // half a character
            appendChars(out, rest.substr(0, n * width), wide);
            offset_ += n * width;
            count -= n;
        }
        return true;
    }

    std::vector<std::string_view> segments_;
    size_t segment_ = 0;
    size_t offset_ = 0;
};

struct Format {
    uint16_t font = 0;
    // An XF index into the fonts held in `fontColours`.
    uint16_t numberFormat = 0;  // the format code's index: built in, or a FORMAT record's
    // Set when the XF's fill-pattern bits are non-zero; `patternColour` is only used then.
    bool filled = false;
    uint16_t patternColour = 0;
};

struct SheetEntry {
    // The stream offset of the sheet's BOF record, taken from its BOUNDSHEET entry.
    uint32_t offset = 0;
    std::string name;
};

// What the globals say about formats, colours, texts and where the sheets are.
struct Globals {
    // Indexed by the font numbers that XF records use. Slot 4 holds a padding entry so that later
    // fonts keep their numbers.
    std::vector<uint16_t> fontColours;
    std::vector<Format> formats;
    // Starts as the default palette; a PALETTE record overwrites only its first `count` entries.
    std::array<std::array<uint8_t, 3>, kCustomColours> palette = kDefaultPalette;
    std::vector<SheetEntry> sheets;
    std::vector<std::u16string> strings;
    std::map<uint16_t, std::string> formatCodes;  // the FORMAT records, by index
    bool dates1904 = false;
    celltexts::Language language = celltexts::Language::English;
    // readGlobals sets it to the position just after the globals' EOF; decodeWorkbook refuses any
    // sheet that starts before it.
    size_t end = 0;  // where the records after the globals begin

    std::optional<int32_t> colour(uint16_t index) const {
        static constexpr std::array<std::array<uint8_t, 3>, 8> kFixed{{{0, 0, 0},
                                                                       {255, 255, 255},
                                                                       {255, 0, 0},
                                                                       {0, 255, 0},
                                                                       {0, 0, 255},
                                                                       {255, 255, 0},
                                                                       {255, 0, 255},
                                                                       {0, 255, 255}}};
        // Indexes below the first custom colour come from the fixed table.
        if (index < kFirstCustomColour) return vbColour(kFixed[index][0], kFixed[index][1], kFixed[index][2]);
        if (index < kFirstCustomColour + kCustomColours) {
            // For example, index `kFirstCustomColour + 2` reads `palette[2]`, which is either the
            // file's colour or the default.
            const auto& c = palette[index - kFirstCustomColour];
            return vbColour(c[0], c[1], c[2]);
        }
        return std::nullopt;  // the system's automatic colours
    }
    // A workbook's own code for an index comes before the built-in one.
    std::string formatCode(uint32_t cellFormat) const {
        // An out-of-range XF gives an empty code here rather than an error. `number` runs before
        // `put`, and `put` then refuses the cell.
        if (cellFormat >= formats.size()) return {};
        const uint16_t index = formats[cellFormat].numberFormat;
        const auto own = formatCodes.find(index);
        return own != formatCodes.end() ? own->second : numberformats::builtIn(index);
    }
};

// A cell text from the records' bytes: Latin-1 or UTF-16 characters after a length and flags.
bool inlineText(std::string_view b, size_t lengthAt, std::u16string& text) {
    // Needs the 16-bit length and the flags byte at `lengthAt`.
    if (b.size() < lengthAt + 3) return false;
    const size_t length = get16(b, lengthAt);
    const bool wide = get8(b, lengthAt + 2) & 0x01;
    // The byte count is length times width: length 4, wide, needs 8 bytes after the 3-byte header.
    if (lengthAt + 3 + length * (wide ? 2 : 1) > b.size()) return false;
    appendChars(text, b.substr(lengthAt + 3, length * (wide ? 2 : 1)), wide);
    return true;
}

Status checkBof(const RecordView& r, uint16_t type) {
    // The BOF body's first two 16-bit fields are the BIFF version and the substream type; both
    // must match.
    if (r.id != kBof || r.body.size() < 4) return refused("not an Excel workbook (no BOF record)");
    if (get16(r.body, 0) != kBiff8Version) return refused("not an Excel 97-2003 (BIFF8) workbook");
    if (get16(r.body, 2) != type) return refused("unexpected substream type");
    return {};
}

// A short Unicode text: length byte, flags byte, characters.
bool shortText(std::string_view body, size_t at, std::u16string& out) {
    // Like `inlineText`, but the length is a single byte.
    if (at + 2 > body.size()) return false;
    const size_t length = get8(body, at);
    const bool wide = get8(body, at + 1) & 0x01;
    if (at + 2 + length * (wide ? 2 : 1) > body.size()) return false;
    appendChars(out, body.substr(at + 2, length * (wide ? 2 : 1)), wide);
    return true;
}

// Reads from offset 0 up to the globals' EOF. Records can come in any order; only the cases below
// change `g`, and later records of the same kind add to or replace earlier ones.
Status readGlobals(std::string_view stream, Globals& g) {
    Records records(stream, 0);
    RecordView r;
    Status error;
    // A stream too short for one header is called empty; a cut record keeps the error from `next`.
    if (!records.next(r, error)) return error.ok() ? refused("empty workbook stream") : error;
    if (Status o = checkBof(r, kGlobalsType); !o.ok()) return o;
    while (true) {
        if (!records.next(r, error))
            return error.ok() ? refused("workbook globals truncated (no EOF)") : error;
        switch (r.id) {
            case kEof:
                g.end = records.position();
                return {};
            case kCountry:
                // The country code picks the language used for booleans, errors and number
                // rendering.
                if (r.body.size() >= 2) g.language = celltexts::languageOfCountry(get16(r.body, 0));
                break;
            case kFont:
                if (r.body.size() < 14) return refused("font record too short");
                // XF records never refer to font 4. An automatic colour is inserted before the
                // fifth FONT, so that record lands at index 5 and every later font keeps its
                // number.
                if (g.fontColours.size() == 4) g.fontColours.push_back(kAutomaticFontColour);
                // The font's colour index sits at body offset 4.
                g.fontColours.push_back(uint16_t(get16(r.body, 4)));
                break;
            case kXf: {
                if (r.body.size() < 20) return refused("format record too short");
                Format f;
                f.font = uint16_t(get16(r.body, 0));
                f.numberFormat = uint16_t(get16(r.body, 2));
                // The fill pattern is the top six bits of the 32-bit word at offset 14; any
                // non-zero pattern counts as filled.
                f.filled = ((get32(r.body, 14) >> 26) & 0x3F) != 0;
                // The pattern colour is the low seven bits at offset 18.
                f.patternColour = uint16_t(get16(r.body, 18) & 0x7F);
                g.formats.push_back(f);
                break;
            }
            case kFormat: {
                std::u16string code;
                // Five bytes are the 16-bit format index plus the text's 3-byte header.
                if (r.body.size() < 5 || !inlineText(r.body, 2, code))
                    return refused("number format record damaged");
                // A later FORMAT with the same index replaces the earlier one.
                g.formatCodes[uint16_t(get16(r.body, 0))] = utf8(code);
                break;
            }
            case kDateMode:
                if (r.body.size() >= 2) g.dates1904 = get16(r.body, 0) == 1;
                break;
            case kPalette: {
                if (r.body.size() < 2) return refused("palette record too short");
                const size_t count = get16(r.body, 0);
                // Each entry takes 4 bytes (red, green, blue, one unused byte). Bounding `count`
                // by `kCustomColours` keeps the writes inside `palette`.
                if (count > size_t(kCustomColours) || r.body.size() < 2 + 4 * count)
                    return refused("palette record damaged");
                for (size_t i = 0; i < count; ++i)
                    for (size_t k = 0; k < 3; ++k) g.palette[i][k] = uint8_t(get8(r.body, 2 + 4 * i + k));
                break;
            }
            case kBoundSheet: {
                std::u16string name;
                // The body is the 32-bit BOF offset, a visibility byte, a type byte and the name
                // at offset 6. Only type 0, a worksheet, is kept.
                if (r.body.size() < 8 || !shortText(r.body, 6, name)) return refused("sheet record damaged");
                if (get8(r.body, 5) == 0) g.sheets.push_back({get32(r.body, 0), utf8(name)});
                break;
            }
            case kSst: {
                ContinuedText sst;
                sst.add(r.body);
                // The table's CONTINUE records are gathered before parsing, since strings may run
                // across record boundaries.
                for (uint16_t id; records.peekId(id) && id == kContinue;) {
                    // `peekId` has already seen a header, so `next` can only fail here on a
                    // truncated record, and then `error` is set.
                    if (!records.next(r, error)) return error;
                    sst.add(r.body);
                }
                // Strings are appended in table order; LABELSST records index into this vector.
                if (Status o = sst.readSharedStrings(g.strings); !o.ok()) return o;
                break;
            }
            default:
                break;
        }
    }
}

// Records that may stand between a formula and the STRING record of its text result.
bool betweenFormulaAndText(uint16_t id) { return id == kSharedFormula || id == kArray || id == kTable; }

// Assembles the little-endian 8-byte double from two 32-bit halves and copies the bits with
// `memcpy` to reinterpret them as a double.
double ieee(std::string_view b, size_t at) {
    const uint64_t bits = uint64_t(get32(b, at)) | uint64_t(get32(b, at + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The sheet's records from its BOF to its EOF; `end` receives where the next record begins.
Status readSheet(std::string_view stream, const Globals& g, const SheetEntry& entry, Sheet& sheet,
                 size_t& end) {
    // Offsets are only checked against the stream here; `Records` refuses a header or body that
    // does not fit.
    if (entry.offset >= stream.size())
        return refused("sheet " + entry.name + " lies outside the workbook (truncated)");
    sheet.name = entry.name;
    Records records(stream, entry.offset);
    RecordView r;
    Status error;
    if (!records.next(r, error)) return error.ok() ? refused("sheet truncated") : error;
    if (Status o = checkBof(r, kWorksheetType); !o.ok()) return o;

    // Every cell goes through here. It checks the column, the XF index and the text length; the
    // row, read as 16 bits, is not checked.
    auto put = [&](uint32_t row, uint32_t column, uint32_t format, const std::u16string& text,
                   Origin origin) -> Status {
        if (column >= uint32_t(kMaxColumns)) return refused("cell column out of range");
        if (format >= g.formats.size()) return refused("cell format out of range");
        if (text.size() > size_t(kMaxTextLength)) return refused("cell text longer than a cell holds");
        const Format& f = g.formats[format];
        Cell cell;
        cell.text = utf8(text);
        cell.origin = origin;
        // A font index beyond `fontColours` leaves the cell without a fore colour.
        if (f.font < g.fontColours.size()) cell.foreColour = g.colour(g.fontColours[f.font]);
        if (f.filled) cell.backColour = g.colour(f.patternColour);
        const std::pair<int, int> at{int(row), int(column)};
        // An empty text cell with no colours removes any earlier cell at that position rather than
        // storing an empty one. Otherwise a later record for the same position overwrites the
        // earlier one. Empty formula results are kept because their origin is not Text.
        if (cell.text.empty() && !cell.foreColour && !cell.backColour && origin == Origin::Text)
            sheet.cells.erase(at);
        else
            sheet.cells[at] = std::move(cell);
        return {};
    };
    // Turns the UTF-8 texts from the format and text helpers back into UTF-16, so every path hands
    // `put` the same type.
    auto shown = [&](const std::string& text) { return QString::fromStdString(text).toStdU16String(); };
    // A figure as its cell's number format shows it.
    auto number = [&](double value, uint32_t format) {
        return shown(numberformats::render(value, g.formatCode(format), g.language, g.dates1904));
    };

    // The formula whose text result the next STRING record brings.
    std::optional<std::array<uint32_t, 3>> textResultOf;
    // Each pass handles one record; a failed `put` leaves `o` set and ends the sheet after the
    // switch.
    while (true) {
        if (!records.next(r, error))
            return error.ok() ? refused("sheet " + entry.name + " truncated (no EOF)") : error;
        const std::string_view b = r.body;
        Status o;
        // Any record other than STRING and the three allowed in between drops the pending formula,
        // so a later STRING cannot be attached to it.
        if (r.id != kString && !betweenFormulaAndText(r.id)) textResultOf.reset();
        switch (r.id) {
            case kEof:
                end = records.position();
                return {};
            case kLabelSst:
                // The body is row, column, XF, then the 32-bit shared-string index at offset 6.
                if (b.size() < 10) return refused("text cell record too short");
                if (get32(b, 6) >= g.strings.size()) return refused("shared string index out of range");
                o = put(get16(b, 0), get16(b, 2), get16(b, 4), g.strings[get32(b, 6)], Origin::Text);
                break;
            case kLabel:
            case kRString: {
                std::u16string text;
                // LABEL and RSTRING share their layout up to the text. `inlineText` reads only as
                // far as the length says, so RSTRING's trailing run data is ignored.
                if (!inlineText(b, 6, text)) return refused("text cell record damaged");
                o = put(get16(b, 0), get16(b, 2), get16(b, 4), text, Origin::Text);
                break;
            }
            case kBlank:
                if (b.size() < 6) return refused("blank cell record too short");
                // A blank is stored only if its XF gives it a colour; otherwise it erases the
                // position.
                o = put(get16(b, 0), get16(b, 2), get16(b, 4), {}, Origin::Text);
                break;
            case kMulBlank: {
                if (b.size() < 6) return refused("blank cells record too short");
                // The body is row, first column, one XF per column, then the last column in its
                // final two bytes. With first 2 and last 4 there are 3 XFs and the body is 6 + 6 =
                // 12 bytes.
                const uint32_t first = get16(b, 2), last = get16(b, b.size() - 2);
                if (last < first || b.size() != 6 + 2 * size_t(last - first + 1))
                    return refused("blank cells record damaged");
                // Stops at the first cell that `put` refuses.
                for (uint32_t c = first; c <= last && o.ok(); ++c)
                    o = put(get16(b, 0), c, get16(b, 4 + 2 * (c - first)), {}, Origin::Text);
                break;
            }
            case kNumber:
                if (b.size() < 14) return refused("number cell record too short");
                // The XF serves twice: for the cell's colours and for the number format that
                // renders the double at offset 6.
                o = put(get16(b, 0), get16(b, 2), get16(b, 4), number(ieee(b, 6), get16(b, 4)),
                        Origin::Number);
                break;
            case kRk:
                if (b.size() < 10) return refused("number cell record too short");
                // The 32-bit RK value at offset 6 is decoded by `rkValue` before rendering.
                o = put(get16(b, 0), get16(b, 2), get16(b, 4),
                        number(celltexts::rkValue(get32(b, 6)), get16(b, 4)), Origin::Number);
                break;
            case kMulRk: {
                if (b.size() < 6) return refused("number cells record too short");
                // Each entry is an XF and an RK value, 6 bytes. With first 1 and last 2 the body
                // is 6 + 12 = 18 bytes, and the second entry starts at offset 10.
                const uint32_t first = get16(b, 2), last = get16(b, b.size() - 2);
                if (last < first || b.size() != 6 + 6 * size_t(last - first + 1))
                    return refused("number cells record damaged");
                for (uint32_t c = first; c <= last && o.ok(); ++c) {
                    const size_t at = 4 + 6 * size_t(c - first);
                    o = put(get16(b, 0), c, get16(b, at),
                            number(celltexts::rkValue(get32(b, at + 2)), get16(b, at)), Origin::Number);
                }
                break;
            }
            case kBoolErr: {
                if (b.size() < 8) return refused("boolean cell record too short");
                // Byte 7 says error or boolean; byte 6 is the error code or the boolean value.
                const bool isError = get8(b, 7) != 0;
                const std::string text = isError ? celltexts::error(get8(b, 6), g.language)
                                                 : celltexts::boolean(get8(b, 6) != 0, g.language);
                o = put(get16(b, 0), get16(b, 2), get16(b, 4), shown(text),
                        isError ? Origin::Error : Origin::Boolean);
                break;
            }
            case kFormula: {
                // The cached result: a number, or a kind in the first byte when the last two are FFFF.
                if (b.size() < 20) return refused("formula cell record too short");
                const uint32_t row = get16(b, 0), column = get16(b, 2), format = get16(b, 4);
                std::u16string text;
                // Bytes 12 and 13 equal to 0xFFFF mark a result that is not a number; then byte 6
                // gives its kind and byte 8 its value.
                if (get16(b, 12) != 0xFFFF) {
                    text = number(ieee(b, 6), format);
                } else {
                    switch (get8(b, 6)) {
                        case 0:
                            // A text result: the cell is first stored with an empty text, and the
                            // STRING record that follows overwrites it.
                            textResultOf = {row, column, format};
                            break;
                        case 1:
                            text = shown(celltexts::boolean(get8(b, 8) != 0, g.language));
                            break;
                        case 2:
                            text = shown(celltexts::error(get8(b, 8), g.language));
                            break;
                        default:
                            break;  // an empty text
                    }
                }
                // Formula origin keeps even an empty result in the sheet.
                o = put(row, column, format, text, Origin::Formula);
                break;
            }
            case kString: {
                ContinuedText result;
                result.add(b);
                // A long text result continues in CONTINUE records, gathered as for the shared
                // strings.
                for (uint16_t id; records.peekId(id) && id == kContinue;) {
                    if (!records.next(r, error)) return error;
                    result.add(r.body);
                }
                std::u16string text;
                if (!result.readText(text)) return refused("formula text result damaged");
                // A STRING with no pending formula is still read and checked, but its text is
                // dropped.
                if (textResultOf)
                    o = put((*textResultOf)[0], (*textResultOf)[1], (*textResultOf)[2], text,
                            Origin::Formula);
                textResultOf.reset();
                break;
            }
            default:
                break;
        }
        if (!o.ok()) return o;
    }
}

}  // namespace

// Checks only that the compound file holds a "Workbook" stream that starts with a BIFF8 globals
// BOF; nothing further is read.
Status probeWorkbook(std::string_view bytesIn) {
    std::string stream;
    if (Status o = compound::unpack(bytesIn, "Workbook", stream); !o.ok()) return o;
    Records records(stream, 0);
    RecordView r;
    Status error;
    if (!records.next(r, error)) return error.ok() ? refused("empty workbook stream") : error;
    return checkBof(r, kGlobalsType);
}

Status decodeWorkbook(std::string_view bytesIn, std::vector<Sheet>& sheets) {
    std::string stream;
    if (Status o = compound::unpack(bytesIn, "Workbook", stream); !o.ok()) return o;
    Globals g;
    if (Status o = readGlobals(stream, g); !o.ok()) return o;
    if (g.sheets.empty()) return refused("the workbook has no worksheet");
    // Each sheet's records follow the globals and end before the next sheet's begin, so that no
    // record is read twice however many sheet entries point into them.
    std::vector<size_t> order(g.sheets.size());
    // Reads sheets in stream order. The sort is stable, so entries with equal offsets keep their
    // order, and the second of them then fails the overlap check.
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return g.sheets[a].offset < g.sheets[b].offset; });
    // Results are indexed by entry, so the output keeps the order of the BOUNDSHEET records, not
    // the stream order.
    std::vector<Sheet> read(g.sheets.size());
    // `free` is the first byte no sheet has claimed yet; each `readSheet` moves it past that
    // sheet's EOF.
    size_t free = g.end;
    for (size_t i : order) {
        const SheetEntry& entry = g.sheets[i];
        // Say the globals end at 500 and the sheets start at 600 and 550. The one at 550 is read
        // first, and if it ends at 620 the one at 600 is refused as sharing records.
        if (entry.offset < free)
            return refused("sheet " + entry.name +
                           (entry.offset < g.end ? " lies inside the workbook globals"
                                                 : " shares its records with another sheet"));
        if (Status o = readSheet(stream, g, entry, read[i], free); !o.ok()) return o;
    }
    // `sheets` is replaced only when every sheet has been read.
    sheets = std::move(read);
    return {};
}

}  // namespace platform::xls
