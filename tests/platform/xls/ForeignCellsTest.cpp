// The cells other spreadsheets write (figures, booleans, errors, formulas with their results)
// come into the grid as the texts those spreadsheets show, and go back out into the export.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/WinPath.h"
#include "platform/forms/Spread.h"
#include "platform/xls/Bytes.h"
#include "platform/xls/CellTexts.h"
#include "platform/xls/CompoundFile.h"
#include "platform/xls/ImportReport.h"
#include "platform/xls/NumberFormats.h"
#include "platform/xls/Workbook.h"
#include "tests/platform/xls/OtherSpreadsheets.h"
#include "tests/platform/xls/XlrdReader.h"
#include "tests/support/DesktopLocale.h"
#include "tests/support/TempSite.h"
#include "tests/support/WindowsFiles.h"

namespace {

namespace celltexts = platform::xls::celltexts;
using platform::xls::Origin;
using platform::xls::Sheet;
using namespace platform::xls::bytes;

// Frames a body as a record: a 16-bit id, the body's length as 16 bits, then the body itself.
std::string record(uint16_t id, const std::string& body) {
    std::string r;
    put16(r, id);
    put16(r, uint32_t(body.size()));
    return r + body;
}

// The version 0x0600 and the given type (0x0005 for the globals, 0x0010 for worksheets as
// workbook() uses them), two more 16-bit values and two 32-bit fields: 16 bytes of body, 20 bytes
// in all.
std::string bof(uint16_t type) {
    std::string b;
    for (uint32_t v : {0x0600u, uint32_t(type), 0x0DBBu, 0x07CCu}) put16(b, v);
    put32(b, 0);
    put32(b, 6);
    return record(0x0809, b);
}

// Row, column and format index, six bytes that start every cell record here; the multi-value
// record below cuts off the format part.
std::string cellHead(uint32_t row, uint32_t column) {
    std::string b;
    put16(b, row);
    put16(b, column);
    put16(b, 15);  // the first cell format
    return b;
}

// Copies the double's bits into an integer and writes them as two 32-bit halves, low half first.
std::string ieeeBytes(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::string b;
    put32(b, uint32_t(bits));
    put32(b, uint32_t(bits >> 32));
    return b;
}

// A workbook stream: the globals (16 plain cell formats, the COUNTRY record when given, one
// sheet entry per offset in `sheetAt`, or one for the first worksheet), then the worksheets.
std::string workbook(const std::vector<std::string>& worksheets, std::optional<uint16_t> country,
                     std::vector<int> sheetAt = {0}) {
    // The globals open with a 20-byte BOF record, which is why an entry pointing at offset 20
    // lands just after it, still inside the globals.
    std::string globals = bof(0x0005);
    if (country) {
        std::string b;
        put16(b, *country);
        // The country code fills both 16-bit fields of the COUNTRY record.
        put16(b, *country);
        globals += record(0x008C, b);
    }
    for (int i = 0; i < 16; ++i) globals += record(0x00E0, std::string(20, '\0'));
    std::vector<size_t> offsetFields;
    for (size_t i = 0; i < sheetAt.size(); ++i) {
        // The first four bytes hold the worksheet's stream offset; they are written as zeros and
        // patched once the worksheets' positions are known.
        std::string b(4, '\0');
        put16(b, 0);
        const std::string name = "Sheet" + std::to_string(i + 1);
        // Name length as one byte, then a flag byte of 0 so that the name follows as 8-bit
        // characters.
        put8(b, uint32_t(name.size()));
        put8(b, 0);
        // The offset field starts 4 bytes into the record, right after its id and length.
        offsetFields.push_back(globals.size() + 4);
        globals += record(0x0085, b + name);
    }
    globals += record(0x000A, {});
    std::vector<size_t> starts;
    std::string sheets;
    for (const std::string& cells : worksheets) {
        // A worksheet's start is counted from the beginning of the stream, globals included.
        starts.push_back(globals.size() + sheets.size());
        sheets += bof(0x0010) + cells + record(0x000A, {});
    }
    for (size_t i = 0; i < sheetAt.size(); ++i)
        set32(globals, offsetFields[i], sheetAt[i] < 0 ? 20 : uint32_t(starts.at(size_t(sheetAt[i]))));
    std::string file;
    // The stream is packed into a compound file under the name Workbook; a failed pack fails the
    // test but a file is still returned.
    EXPECT_TRUE(platform::xls::compound::pack("Workbook", globals + sheets, file).ok());
    return file;
}

TEST(ForeignCells, FiguresShowAsTheirShortestTextWhateverTheDesktopLocale) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {4217, "4217"},      {3.25, "3.25"},
        {0.1, "0.1"},        {-123456789, "-123456789"},
        {1e20, "1E+20"},     {1.0 / 3, "0.3333333333333333"},
        {-0.0, "0"},         {1234567.5, "1234567.5"},
        {2.5e-7, "2.5E-07"},
    };
    // The same texts are expected under French, German and C locales, so a comma decimal from the
    // desktop locale must never reach the result.
    for (const char* locale : {"fr_FR.UTF-8", "de_DE.UTF-8", "C.UTF-8"}) {
        support::DesktopLocale desktop(locale);
        // French is passed for every figure: the language changes only error texts such as the NaN
        // and infinity ones below, never the digits.
        for (const Case& c : cases)
            EXPECT_EQ(celltexts::number(c.value, celltexts::Language::French), c.text)
                << locale << " " << c.value;
    }
    EXPECT_EQ(celltexts::number(std::numeric_limits<double>::quiet_NaN(), celltexts::Language::English),
              "#NUM!");
    EXPECT_EQ(celltexts::number(std::numeric_limits<double>::infinity(), celltexts::Language::French),
              "#NOMBRE!");

    struct Rk {
        uint32_t rk;
        double value;
    };
    // With bit 1 set, the upper 30 bits are a signed integer (−7 comes back as −7); otherwise they
    // are the top 30 bits of a double (0x3FE00000 gives 0.5). Bit 0 divides by 100, so 325 with
    // both bits gives 3.25, and 1.0's top bits with bit 0 give 0.01.
    const Rk rks[] = {
        {4217u << 2 | 2, 4217}, {325u << 2 | 3, 3.25},   {uint32_t(-7) << 2 | 2, -7},
        {0x3FE00000u, 0.5},     {0x3FF00000u | 1, 0.01}, {0xC0240000u, -10},
    };
    for (const Rk& r : rks) EXPECT_EQ(celltexts::rkValue(r.rk), r.value) << std::hex << r.rk;
}

TEST(ForeignCells, NumberFormatsShowFiguresAsTheWriterDid) {
    using L = celltexts::Language;
    struct Case {
        double value;
        const char* code;
        L language;
        const char* text;
    };
    // 0.17233796… days × 86400 = 14890 s, which is 4 h 8 min 10 s; 0.0001 days is 8.64 s;
    // 0.99999999 days is 86399.999 s, which rounds up to a whole day. The trailing comma in #,##0,
    // divides by 1000, so 1234567 shows as 1,235; a code that is not read, or a date out of range,
    // falls back to the shortest text.
    const Case cases[] = {
        // Dates and times: 46366 is 10 December 2026 (a Thursday); day 60 is 29 February 1900.
        {46366, "dd/mm/yyyy", L::English, "10/12/2026"},
        {46366, "m/d/yy", L::English, "12/10/26"},
        {46366.75, "yyyy-mm-dd hh:mm:ss", L::French, "2026-12-10 18:00:00"},
        {46366, "dddd d mmmm yyyy", L::French, "jeudi 10 décembre 2026"},
        {46366, "ddd d mmm yy", L::English, "Thu 10 Dec 26"},
        {46366, "d mmm", L::French, "10 déc."},
        {46366, "mmmmm", L::English, "D"},
        {60, "dd/mm/yyyy", L::English, "29/02/1900"},
        {59, "dd/mm/yyyy", L::English, "28/02/1900"},
        {0.17233796296296297, "hh:mm:ss", L::English, "04:08:10"},
        {0.17233796296296297, "h:mm AM/PM", L::English, "4:08 AM"},
        {0.75, "h:mm a/p", L::English, "6:00 p"},
        {1.5, "[h]:mm", L::English, "36:00"},
        {0.0001, "mm:ss.00", L::English, "00:08.64"},
        {0.99999999, "hh:mm:ss", L::English, "00:00:00"},  // rounds to the next day's midnight
        // Percentages, decimals, groups, scaling, exponents.
        {0.25, "0%", L::French, "25%"},
        {0.125, "0.00%", L::English, "12.50%"},
        {1234567.891, "#,##0.00", L::English, "1,234,567.89"},
        {1234567, "#,##0,", L::English, "1,235"},
        {0.5, "#.##", L::English, ".5"},
        {7, "000", L::English, "007"},
        {-7.5, "0.0", L::English, "-7.5"},
        {-7.5, "0.0;(0.0)", L::English, "(7.5)"},
        {0, "0.0;(0.0);\"nil\"", L::English, "nil"},
        {12345, "0.00E+00", L::English, "1.23E+04"},
        {0.00012, "0.0E+0", L::English, "1.2E-4"},
        {3.5, "\"€\" 0.00", L::French, "€ 3.50"},
        {3.5, "[$€-40C] 0.00", L::French, "€ 3.50"},
        {3.5, "[Red]0.0_)", L::English, "3.5 "},
        // Booleans written as formats, General and what is not read.
        {1, "\"VRAI\";\"VRAI\";\"FAUX\"", L::French, "VRAI"},
        {0, "\"TRUE\";\"TRUE\";\"FALSE\"", L::English, "FALSE"},
        {3.25, "General", L::English, "3.25"},
        {3.25, "", L::French, "3.25"},
        {0.75, "# ?/?", L::English, "0.75"},
        {-1, "dd/mm/yyyy", L::English, "-1"},
        {1e300, "dd/mm/yyyy", L::English, "1E+300"},
    };
    // Rendering must not depend on the locale; the 1904 check after the loop adds 1462 days, since
    // 44904 + 1462 = 46366, the same Thursday.
    for (const char* locale : {"fr_FR.UTF-8", "C.UTF-8"}) {
        support::DesktopLocale desktop(locale);
        for (const Case& c : cases)
            EXPECT_EQ(platform::xls::numberformats::render(c.value, c.code, c.language, false), c.text)
                << locale << " " << c.value << " " << c.code;
    }
    // The 1904 date system counts from 1 January 1904.
    EXPECT_EQ(platform::xls::numberformats::render(44904, "dd/mm/yyyy", L::English, true), "10/12/2026");
    // Built-in format 14 is the dd/mm/yyyy code, and format 0 is the empty code, which renders as
    // General does in the 3.25 cases above.
    EXPECT_EQ(platform::xls::numberformats::builtIn(14), "dd/mm/yyyy");
    EXPECT_EQ(platform::xls::numberformats::builtIn(0), "");
}

TEST(ForeignCells, EveryCellRecordComesInAsTheTextShownInTheWritersLanguage) {
    std::string cells;
    // An RK cell carries its four-byte value right after the six-byte head.
    auto rk = [](uint32_t value) {
        std::string b;
        put32(b, value);
        return b;
    };
    cells += record(0x027E, cellHead(0, 0) + rk(4217u << 2 | 2));
    cells += record(0x027E, cellHead(0, 1) + rk(325u << 2 | 3));
    cells += record(0x0203, cellHead(0, 2) + ieeeBytes(1e20));
    {
        std::string b = cellHead(0, 3);  // MULRK over columns 3 to 5
        // Cutting the head to four bytes drops its format field, since each value in this record
        // carries its own; the record ends with the last column, 5.
        b.resize(4);
        // 2 as an integer, 0.5 as a double's top bits and 1 divided by 100: the 2, 0.5 and 0.01
        // expected in row 0.
        for (uint32_t v : {2u << 2 | 2, 0x3FE00000u, 1u << 2 | 3}) {
            put16(b, 15);
            put32(b, v);
        }
        put16(b, 5);
        cells += record(0x00BD, b);
    }
    // A value byte, then a flag byte; with the flag set the value is an error code, and the
    // expected table pairs 0x07 with #DIV/0! and 0x0F with #VALUE!.
    auto boolErr = [&](uint32_t column, uint32_t value, bool isError) {
        std::string b = cellHead(1, column);
        put8(b, value);
        put8(b, isError);
        return record(0x0205, b);
    };
    cells += boolErr(0, 1, false) + boolErr(1, 0, false) + boolErr(2, 0x07, true) + boolErr(3, 0x0F, true);
    // After the head come the eight-byte cached result, 16-bit flags, four more bytes and a token
    // length of 0.
    auto formula = [&](uint32_t column, const std::string& result) {
        std::string b = cellHead(2, column) + result;
        put16(b, 0);
        put32(b, 0);
        put16(b, 0);  // no tokens: only the cached result matters here
        return record(0x0006, b);
    };
    // An eight-byte result whose first byte gives its kind, whose third byte gives its value and
    // whose last two bytes are 0xFFFF; in the expected rows, kind 1 is a boolean, 2 an error (0x2A
    // shows as #N/A), 3 an empty result, and 0 a text taken from the record that follows.
    auto special = [](uint32_t kind, uint32_t value) {
        std::string b;
        put8(b, kind);
        put8(b, 0);
        put8(b, value);
        b.resize(6, '\0');
        put16(b, 0xFFFF);
        return b;
    };
    cells += formula(0, ieeeBytes(8434));
    cells += formula(1, special(1, 1));
    cells += formula(2, special(2, 0x2A));
    cells += formula(3, special(3, 0));
    cells += formula(4, special(0, 0));
    {
        std::string b;  // the text result, its second half in a CONTINUE record in UTF-16
        // The length 4 covers both parts: two 8-bit characters here and two UTF-16 characters in
        // the continuation, whose first byte, 1, switches the encoding.
        put16(b, 4);
        put8(b, 0);
        b += "ab";
        std::string more;
        put8(more, 1);
        for (char16_t c : std::u16string(u"cé")) put16(more, c);
        cells += record(0x0207, b) + record(0x003C, more);
    }
    // No text record follows this formula, so its result is expected empty and the next record is
    // an ordinary number cell.
    cells += formula(5, special(0, 0));
    cells += record(0x0203, cellHead(3, 0) + ieeeBytes(6));  // no STRING: the text stays empty
    {
        std::string b = cellHead(3, 1);
        // Length 5 and flag 0, then the five 8-bit characters and 4 zero bytes of formatting runs;
        // only the text is expected back.
        put16(b, 5);
        put8(b, 0);
        cells += record(0x00D6, b + "riche" + std::string(4, '\0'));  // RSTRING with its runs
    }

    struct Expected {
        int row, column;
        const char* english;
        const char* french;
        Origin origin;
    };
    // 18 cells: the formula in row 2, column 5 counts even though its text is empty.
    const Expected expected[] = {
        {0, 0, "4217", "4217", Origin::Number},
        {0, 1, "3.25", "3.25", Origin::Number},
        {0, 2, "1E+20", "1E+20", Origin::Number},
        {0, 3, "2", "2", Origin::Number},
        {0, 4, "0.5", "0.5", Origin::Number},
        {0, 5, "0.01", "0.01", Origin::Number},
        {1, 0, "TRUE", "VRAI", Origin::Boolean},
        {1, 1, "FALSE", "FAUX", Origin::Boolean},
        {1, 2, "#DIV/0!", "#DIV/0!", Origin::Error},
        {1, 3, "#VALUE!", "#VALEUR!", Origin::Error},
        {2, 0, "8434", "8434", Origin::Formula},
        {2, 1, "TRUE", "VRAI", Origin::Formula},
        {2, 2, "#N/A", "#N/A", Origin::Formula},
        {2, 3, "", "", Origin::Formula},
        {2, 4, "abcé", "abcé", Origin::Formula},
        {2, 5, "", "", Origin::Formula},
        {3, 0, "6", "6", Origin::Number},
        {3, 1, "riche", "riche", Origin::Text},
    };
    struct Writer {
        std::optional<uint16_t> country;
        bool french;
    };
    // With no COUNTRY record or with country 1 the English texts are expected, with 33 or 2 the
    // French ones; booleans and error names follow the writer's country, while figures stay the
    // same.
    for (const Writer& w :
         {Writer{std::nullopt, false}, Writer{1, false}, Writer{33, true}, Writer{2, true}}) {
        SCOPED_TRACE(w.country ? int(*w.country) : -1);
        std::vector<Sheet> read;
        const auto o = platform::xls::decodeWorkbook(workbook({cells}, w.country), read);
        ASSERT_TRUE(o.ok()) << o.reason;
        ASSERT_EQ(read.at(0).cells.size(), std::size(expected));
        for (const Expected& e : expected) {
            // at throws for a missing cell, and the size check above rules out extra ones.
            const auto& cell = read[0].cells.at({e.row, e.column});
            EXPECT_EQ(cell.text, w.french ? e.french : e.english) << e.row << "," << e.column;
            EXPECT_EQ(cell.origin, e.origin) << e.row << "," << e.column;
        }
    }
}

// However many sheet entries point into them, a worksheet's records are read once: entries
// that share or overlap records, or point into the globals, are refused.
TEST(ForeignCells, SheetEntriesThatShareRecordsAreRefusedAndEachSheetIsReadOnce) {
    std::string many;
    // 200 cells make the first worksheet easy to tell from the one-cell second.
    for (int i = 0; i < 200; ++i)
        many += record(0x027E, cellHead(uint32_t(i), 0) + std::string("\x0A\0\0\0", 4));
    const std::string one = record(0x0203, cellHead(0, 0) + ieeeBytes(1));
    struct Case {
        const char* what;
        std::vector<int> sheetAt;
        const char* reason;  // nullptr: read
    };
    const Case cases[] = {
        {"two sheets", {0, 1}, nullptr},
        {"listed in another order", {1, 0}, nullptr},
        {"one worksheet twice", {0, 0}, "shares its records"},
        {"one worksheet a hundred times", std::vector<int>(100, 1), "shares its records"},
        {"inside the globals", {-1}, "inside the workbook globals"},
    };
    for (const Case& c : cases) {
        std::vector<Sheet> read;
        const auto o = platform::xls::decodeWorkbook(workbook({many, one}, std::nullopt, c.sheetAt), read);
        if (!c.reason) {
            ASSERT_TRUE(o.ok()) << c.what << ": " << o.reason;
            ASSERT_EQ(read.size(), 2u) << c.what;
            // Sheets come back in entry order: with {1, 0}, the 200-cell worksheet is the second
            // sheet read.
            EXPECT_EQ(read[c.sheetAt[0] == 0 ? 0 : 1].cells.size(), 200u) << c.what;
            EXPECT_EQ(read[c.sheetAt[0] == 0 ? 1 : 0].cells.at({0, 0}).text, "1") << c.what;
            continue;
        }
        EXPECT_FALSE(o.ok()) << c.what;
        EXPECT_NE(o.reason.find(c.reason), std::string::npos) << c.what << ": " << o.reason;
    }

    // A text longer than a cell holds would make every later export fail.
    std::string b = cellHead(0, 0);
    // A length of 32768 followed by that many 8-bit characters; the read must be refused with this
    // reason.
    put16(b, 32768);
    put8(b, 0);
    std::vector<Sheet> read;
    const auto o =
        platform::xls::decodeWorkbook(workbook({record(0x0204, b + std::string(32768, 'x'))}, 1), read);
    EXPECT_NE(o.reason.find("longer than a cell holds"), std::string::npos) << o.reason;
}

TEST(ForeignCells, TheImportListNamesEachCellOnALineOfItsOwn) {
    using platform::xls::Cell;
    // Cells are keyed {row, column} from 0, and the report names them A1-style, so {49, 5} is F50
    // and {65535, 255} is IV65536.
    Sheet first{"Relevés", {}};
    first.cells[{0, 0}] = Cell{"held as it came", 0xFF, std::nullopt};
    first.cells[{0, 1}] = Cell{"42", std::nullopt, std::nullopt, Origin::Number};
    first.cells[{49, 5}] = Cell{"", std::nullopt, std::nullopt, Origin::Formula};
    // A "<CR>" typed in a cell must not read as a carriage return in the log.
    first.cells[{0, 6}] = Cell{"line one\r\nline two\x1b <CR>", std::nullopt, std::nullopt};
    // 100 characters are cut to the first 80, followed by "...".
    first.cells[{0, 26}] = Cell{std::string(100, 'y'), std::nullopt, std::nullopt};
    first.cells[{50, 0}] = Cell{"", std::nullopt, 0xFF};  // only a colour: nothing lost
    first.cells[{65535, 255}] = Cell{"FAUX", std::nullopt, std::nullopt, Origin::Boolean};
    const Sheet empty{"Vide", {}};
    const Sheet other{"Notes\nbis", {{{0, 0}, Cell{"note", std::nullopt, std::nullopt}}}};

    // Sheet 0 goes into a grid of 6 columns and 50 rows; each other sheet with cells gets one
    // line, while the empty Vide gets none.
    const platform::xls::ImportReport report = platform::xls::reportImport({first, empty, other}, 0, 6, 50);
    // Six lines: the third sheet, B1 as a number, F50 as a formula, and G1, AA1 and IV65536
    // outside the grid; A1, a text held as it came, and A51, which has only a colour, get no line.
    EXPECT_EQ(report.count, 6);
    // Line breaks become <LF> or <CRLF>, other control characters \x1B-style, and a typed "<"
    // becomes \x3C, so no cell text can pass for one of these marks.
    const std::vector<std::string> expected = {
        "Sheet 3 \"Notes<LF>bis\" not imported: 1 cells",
        "B1 number, imported as its text: 42",
        "G1 outside the grid (6 columns, 50 rows), not imported: line one<CRLF>line two\\x1B \\x3CCR>",
        "AA1 outside the grid (6 columns, 50 rows), not imported: " + std::string(80, 'y') + "...",
        "F50 formula, imported as its result: ",
        "IV65536 outside the grid (6 columns, 50 rows), not imported: FAUX",
    };
    EXPECT_EQ(report.lines.size(), expected.size());
    // Order is not checked, only that each expected line is present and that the count matches.
    for (const std::string& line : expected)
        EXPECT_NE(std::find(report.lines.begin(), report.lines.end(), line), report.lines.end()) << line;

    Sheet crowded{"Sheet1", {}};
    for (int row = 0; row < 1000; ++row)
        crowded.cells[{row, 0}] = Cell{"1", std::nullopt, std::nullopt, Origin::Number};
    const auto many = platform::xls::reportImport({crowded}, 0, 6, 50);
    EXPECT_EQ(many.count, 1000);
    // The first 100 cells get a line each; the last line counts the other 900.
    ASSERT_EQ(many.lines.size(), 101u);
    EXPECT_EQ(many.lines.back(), "... and 900 more");
}

class ForeignWorkbooks : public support::SiteTest {
protected:
    // Host path of a workbook in the drive's xls folder.
    std::filesystem::path file(const std::string& name) const { return drive.root() / "xls" / name; }
    // The same path in Windows form, as the grid's methods take it.
    std::string windows(const std::filesystem::path& path) const { return platform::winpath::fromHost(path); }
};

// Figures another spreadsheet formatted as dates, times, percentages or booleans reach the grid
// as the texts it showed, Calc's in French and in English and xlwt's.
TEST_F(ForeignWorkbooks, FormattedFiguresComeInAsTheTextsTheWriterShowed) {
    struct Writer {
        const char* name;
        const char* locale;  // nullptr: xlwt
        std::vector<std::string> row;
    };
    // The xlwt workbook adds two cells, a long date and a 12-hour time.
    const Writer writers[] = {
        {"formats_fr", "fr_FR.UTF-8", {"10/12/2026", "04:08:10", "25%", "12.50%", "VRAI", "FAUX"}},
        {"formats_en", "C.UTF-8", {"10/12/2026", "04:08:10", "25%", "12.50%", "TRUE", "FALSE"}},
        {"formats_xlwt",
         nullptr,
         {"10/12/2026", "04:08:10", "25%", "12.50%", "VRAI", "FAUX", "10 December 2026", "12:00 PM"}},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::filesystem::path made = file(std::string(w.name) + ".xls");
        std::string error;
        ASSERT_TRUE(
            w.locale ? gridtest::writeFormattedWithLibreOffice(made, drive.root() / w.name, w.locale, error)
                     : gridtest::writeFormattedWithXlwt(made, error))
            << error;
        std::vector<Sheet> read;
        const platform::Status o = platform::xls::readWorkbook(made, read);
        ASSERT_TRUE(o.ok()) << o.reason;
        ASSERT_FALSE(read.empty());
        for (size_t c = 0; c < w.row.size(); ++c) {
            const auto at = read[0].cells.find({0, int(c)});
            // A cell missing from the read compares as an empty text.
            EXPECT_EQ(at == read[0].cells.end() ? "" : at->second.text, w.row[c]) << "column " << c + 1;
        }
    }
}

// Calc in French and in English and xlwt: the figures reach a grid of six columns as the texts
// shown, Global_Import.log lists what comes in as a text only or not at all, and the export
// writes the texts back.
TEST_F(ForeignWorkbooks, FiguresFormulasAndBooleansReachTheGridAndTheExport) {
    struct Writer {
        const char* name;
        const char* locale;  // nullptr: xlwt
        std::vector<std::string> row1, row2;
        int notHeld;
    };
    const Writer writers[] = {
        {"calc_fr",
         "fr_FR.UTF-8",
         {"marker-text", "4217", "3.25", "6.5", "VRAI", "#DIV/0!"},
         {"abcd", "0.1", "1E+20", "-123456789", "VRAI", "FAUX"},
         1 + 11},
        {"calc_en",
         "C.UTF-8",
         {"marker-text", "4217", "3.25", "6.5", "TRUE", "#DIV/0!"},
         {"abcd", "0.1", "1E+20", "-123456789", "TRUE", "FALSE"},
         1 + 11},
        // xlwt keeps no formula result: the formulas come in empty, and are listed.
        {"xlwt",
         nullptr,
         {"marker-text", "4217", "3.25", "", "", "#DIV/0!"},
         {"", "0.1", "1E+20", "-123456789", "TRUE", "FALSE"},
         1 + 10},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::filesystem::path made = file(std::string(w.name) + ".xls");
        std::string error;
        ASSERT_TRUE(w.locale
                        ? gridtest::writeFiguresWithLibreOffice(made, drive.root() / w.name, w.locale, error)
                        : gridtest::writeFiguresWithXlwt(made, error))
            << error;

        // The grid is made without a parent window.
        platform::forms::Spread grid{nullptr};
        const std::string log = "C:\\xls\\" + std::string(w.name) + "_Import.log";
        std::vector<std::string> names;
        int16_t count = 0, handle = 0;
        int notHeld = -1;
        // The handle that ImportExcelSheet takes comes from GetExcelSheetList, so these calls must
        // run in this order.
        ASSERT_EQ(grid.IsExcelFile(windows(made), log), 1);
        ASSERT_TRUE(grid.GetExcelSheetList(windows(made), names, count, log, handle, true));
        EXPECT_EQ(names, (std::vector<std::string>{"Relevés", "Notes"}));
        // Sheet 0 goes into 6 columns and 50 rows; notHeld is set by the import and compared with
        // each writer's expected count.
        ASSERT_TRUE(grid.ImportExcelSheet(handle, 0, 6, 50, log, notHeld));
        EXPECT_EQ(notHeld, w.notHeld);
        for (int c = 0; c < 6; ++c) {
            // Text takes column, then row, both counted from 1, while the read cells are keyed
            // from 0.
            EXPECT_EQ(grid.Text(c + 1, 1), w.row1[size_t(c)]) << "row 1 column " << c + 1;
            EXPECT_EQ(grid.Text(c + 1, 2), w.row2[size_t(c)]) << "row 2 column " << c + 1;
        }
        const std::string listed = support::readWindowsFile(drive.host(log));
        for (const std::string& line :
             {"Import " + windows(made) + ": read", std::string("Sheet 2 \"Notes\" not imported: 1 cells"),
              std::string("B1 number, imported as its text: 4217"),
              std::string("E2 ") +
                  (w.locale ? "formula, imported as its result: " : "boolean, imported as its text: ") +
                  w.row2[4]})
            EXPECT_NE(listed.find(line), std::string::npos) << line << "\n" << listed;
        EXPECT_NE(listed.find(std::string("D1 formula, imported as its result: ") + w.row1[3]),
                  std::string::npos)
            << listed;
        // Column A holds texts, which are not listed, so "A1 " must appear nowhere in the log.
        EXPECT_EQ(listed.find("A1 "), std::string::npos) << "a text is held as it came\n" << listed;

        const std::filesystem::path exported = file(std::string(w.name) + "_export.xls");
        // The exported file is read back through xlrd, and its first row must give the same texts
        // as the imported row 1.
        ASSERT_TRUE(grid.ExportToExcel(windows(exported), "SheetName", "", 0));
        Sheet back;
        ASSERT_TRUE(gridtest::readWithXlrd(exported, back, error)) << error;
        for (int c = 0; c < 6; ++c) {
            const auto at = back.cells.find({0, c});
            EXPECT_EQ(at == back.cells.end() ? "" : at->second.text, w.row1[size_t(c)])
                << "exported column " << c;
        }
    }
}

}  // namespace
