// The workbook file: what we write, xlrd and our own reader read back; damage is refused.
#include <random>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/xls/Workbook.h"
#include "tests/platform/xls/XlrdReader.h"
#include "tests/support/TempSite.h"

namespace {

using platform::xls::Cell;
using platform::xls::Sheet;

// Colours pack red in the low byte, green in the next and blue in the third, as kRed = 0x0000FF
// shows.
constexpr int32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF;
// In that packing this is red 197, green 206 and blue 217.
constexpr int32_t kSteel = 197 | 206 << 8 | 217 << 16;

// A restart grid of two stations, plus cells that stress the string table.
Sheet sampleSheet() {
    Sheet s;
    s.name = "SheetName";
    // Station 0 takes columns 0 to 2 and station 1 columns 3 to 5 of rows 0 to 2, so each row
    // holds a time, a label and a date with time for both stations.
    for (int row = 0; row < 3; ++row) {
        for (int station = 0; station < 2; ++station) {
            const int c = station * 3;
            s.cells[{row, c}] = {"08:15:0" + std::to_string(row), kWhite, kBlack};
            s.cells[{row, c + 1}] = {row == 1 ? "Fin Redémarrage" : "Début Redémarrage", std::nullopt, kRed};
            s.cells[{row, c + 2}] = {"2026-12-10 08:15:0" + std::to_string(row), kWhite, kBlack};
        }
    }
    s.cells[{4, 0}] = {"", kWhite, kBlack};  // colour only
    s.cells[{5, 1}] = {"a|b %7C \"quoted\" € ✓", kSteel, std::nullopt};
    // 9000 characters are more than one BIFF8 record can carry, so the writer must continue the
    // string into further records; the final é keeps the text from being pure ASCII.
    s.cells[{6, 2}] = {std::string(9000, 'x') + "é", std::nullopt, std::nullopt};  // spans records
    // These cells fill rows 10 to 69 and columns 3 to 22; for example i = 1199 gives row 10 + 59 =
    // 69 and column 3 + 19 = 22.
    for (int i = 0; i < 1200; ++i)  // enough distinct texts to fill several string records
        s.cells[{10 + i / 20, 3 + i % 20}] = {"texte " + std::to_string(i), std::nullopt, std::nullopt};
    return s;
}

// file() names the workbook at the root of the site's drive, the one path every test writes and
// reads.
class WorkbookTest : public support::SiteTest {
protected:
    std::filesystem::path file() const { return drive.root() / "Global.xls"; }
};

TEST_F(WorkbookTest, XlrdAndOurReaderReadBackTextsAndColours) {
    const Sheet written = sampleSheet();
    ASSERT_TRUE(platform::xls::writeWorkbook(file(), written).ok());

    Sheet byXlrd;
    std::string error;
    ASSERT_TRUE(gridtest::readWithXlrd(file(), byXlrd, error)) << error;
    EXPECT_EQ(byXlrd.name, "SheetName");
    // Comparing the whole cell maps checks every text and both colours of every cell at once, so a
    // lost colour or a dropped cell fails here.
    EXPECT_EQ(byXlrd.cells, written.cells);

    std::vector<Sheet> ours;
    ASSERT_TRUE(platform::xls::readWorkbook(file(), ours).ok());
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].name, "SheetName");
    EXPECT_EQ(ours[0].cells, written.cells);
}

// A sheet with no cells must still give a workbook both readers open; at(0) also requires our
// reader to return at least one sheet.
TEST_F(WorkbookTest, AnEmptySheetIsStillAWorkbook) {
    Sheet empty;
    empty.name = "SheetName";
    ASSERT_TRUE(platform::xls::writeWorkbook(file(), empty).ok());
    Sheet byXlrd;
    std::string error;
    ASSERT_TRUE(gridtest::readWithXlrd(file(), byXlrd, error)) << error;
    EXPECT_TRUE(byXlrd.cells.empty());
    std::vector<Sheet> ours;
    ASSERT_TRUE(platform::xls::readWorkbook(file(), ours).ok());
    EXPECT_TRUE(ours.at(0).cells.empty());
}

TEST_F(WorkbookTest, ARefusedExportKeepsTheWorkbookOnDisk) {
    // The good workbook is written first, so each refused write below has a file on disk that it
    // could damage.
    ASSERT_TRUE(platform::xls::writeWorkbook(file(), sampleSheet()).ok());
    struct Case {
        const char* what;
        Sheet sheet;
    };
    Sheet tooManyColours{"SheetName", {}};
    // These are 57 distinct colours in the third field, 0 to 168 in steps of 3, one more than the
    // 56 entries of a BIFF8 palette.
    for (int i = 0; i < 57; ++i) tooManyColours.cells[{i, 0}] = {"", std::nullopt, i * 3};
    // Square brackets are among the characters a sheet name cannot hold.
    Sheet badName{"Sheet[1]", {}};
    // Column 256 is one past the last of the 256 columns BIFF8 allows.
    Sheet outside{"SheetName", {{{0, 256}, Cell{"x", std::nullopt, std::nullopt}}}};
    // 32768 characters is one more than the 32767 that a BIFF8 cell text can hold.
    Sheet longText{"SheetName", {{{0, 0}, Cell{std::string(32768, 'y'), std::nullopt, std::nullopt}}}};
    for (const Case& c : {Case{"colours", tooManyColours}, Case{"name", badName}, Case{"column", outside},
                          Case{"text", longText}}) {
        const platform::Status o = platform::xls::writeWorkbook(file(), c.sheet);
        EXPECT_FALSE(o.ok()) << c.what;
        EXPECT_FALSE(o.reason.empty()) << c.what;
    }
    std::vector<Sheet> ours;
    ASSERT_TRUE(platform::xls::readWorkbook(file(), ours).ok());
    // Reading back the sample's cells shows that no refused write replaced or damaged the file
    // already on disk.
    EXPECT_EQ(ours.at(0).cells, sampleSheet().cells);
}

TEST_F(WorkbookTest, EveryTruncationIsRefusedWithAReason) {
    std::string bytes;
    Sheet small{"SheetName", {{{0, 0}, Cell{"Début Redémarrage", kWhite, kRed}}}};
    // A one-cell workbook keeps the encoding small, so every one of its prefixes can be tried.
    ASSERT_TRUE(platform::xls::encodeWorkbook(small, bytes).ok());
    // Lengths run from 0, the empty file, up to one byte short of the whole encoding; the full
    // length itself is never tried.
    for (size_t length = 0; length < bytes.size(); ++length) {
        std::vector<Sheet> sheets;
        const auto o = platform::xls::decodeWorkbook(std::string_view(bytes).substr(0, length), sheets);
        ASSERT_FALSE(o.ok()) << "accepted a file cut at " << length;
        ASSERT_FALSE(o.reason.empty());
    }
}

TEST_F(WorkbookTest, DamagedBytesAreRefusedOrReadNeverACrash) {
    std::string good;
    ASSERT_TRUE(platform::xls::encodeWorkbook(sampleSheet(), good).ok());
    // A fixed seed makes every run damage the same bytes, so any failure repeats.
    std::mt19937 random(20261210);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        // Rounds damage 1 to 4 bytes in turn: round 0 one byte, round 3 four, round 4 one again. A
        // random byte may also equal the one it replaces.
        for (int k = 0; k < 1 + round % 4; ++k) bytes[random() % bytes.size()] = char(random());
        std::vector<Sheet> sheets;
        const auto o = platform::xls::decodeWorkbook(bytes, sheets);
        // Damage that still leaves a readable workbook, such as a changed character inside a text,
        // may be accepted; only a refusal must carry a reason, and no round may crash.
        if (!o.ok()) {
            ++refused;
            EXPECT_FALSE(o.reason.empty());
        }
    }
    // At least one refusal shows that the checks are reached at all.
    EXPECT_GT(refused, 0);
}

// A compound file of `sectors` sectors of 512 bytes whose header declares the allocation table
// and its DIFAT as given; DIFAT sectors point to themselves when `difatLoops`.
std::string compoundFile(uint32_t sectors, uint32_t fatCount, std::vector<uint32_t> slots,
                         uint32_t difatStart, uint32_t difatCount, bool difatLoops = false) {
    // The file opens with the compound file signature, and the bytes up to offset 0x18 stay zero.
    std::string f("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    f.resize(0x18, '\0');
    auto put16 = [&](uint32_t v) { f += char(v & 0xFF), f += char(v >> 8 & 0xFF); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    // These are the minor version, major version 3, the byte order mark, a sector shift of 9 for
    // 512-byte sectors and a mini sector shift of 6.
    put16(0x3E), put16(3), put16(0xFFFE), put16(9), put16(6);
    f.resize(0x2C, '\0');
    // From 0x2C come the allocation sector count, directory start 0, a zero, the mini stream
    // cutoff 4096, no mini allocation table (end of chain) with count 0, then the DIFAT start and
    // count.
    put32(fatCount), put32(0), put32(0), put32(4096), put32(0xFFFFFFFE), put32(0), put32(difatStart),
        put32(difatCount);
    // The header carries 109 DIFAT slots, with unused ones set to 0xFFFFFFFF; 0x4C plus 109 × 4
    // ends the header exactly at byte 512.
    slots.resize(109, 0xFFFFFFFF);
    for (uint32_t s : slots) put32(s);
    // Each sector holds 128 four-byte entries. The first 127 count on modulo the sector count, and
    // the last, read as a DIFAT sector's next link, is the sector itself or end of chain. With 8
    // sectors, sector 1 starts with 127 % 8 = 7.
    for (uint32_t s = 0; s < sectors; ++s)
        for (uint32_t i = 0; i < 128; ++i)
            put32(i < 127 ? (s * 127 + i) % sectors : (difatLoops ? s : 0xFFFFFFFE));
    return f;
}

// Named damages, each refused for its own reason.
TEST_F(WorkbookTest, ForeignAndInconsistentFilesAreRefused) {
    std::string good;
    ASSERT_TRUE(platform::xls::encodeWorkbook(sampleSheet(), good).ok());
    // patched overwrites bytes in a copy of the good encoding and leaves its length unchanged.
    auto patched = [&](size_t at, std::string_view with) {
        std::string b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    // The first DIFAT slot at 0x4C names the first allocation sector, and only its low two bytes
    // are read here. Sector n begins at 512 + 512 × n because the header fills the first 512
    // bytes.
    const size_t fatSector = 512 + 512 * size_t(uint8_t(good[0x4C]) | uint8_t(good[0x4D]) << 8);
    const size_t directory = good.size() - 512;  // the writer puts it last
    // 0x1E holds the sector shift, raised here to 10. Four zero bytes at the first allocation
    // entry make sector 0 its own successor. directory + 128 is the first name character of the
    // entry after the root. 512 + 4 is the version field after the first record's 4-byte header in
    // sector 0, set to 0x0500.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Each reason is a substring that the refusal must contain, which ties every damage to its own
    // check. In the built files, 1 sector makes 1024 bytes against counts of 0xFFFFFFFF, 400
    // sectors loop on DIFAT sector 200, and 8 sectors list sector 5 twice.
    const Case cases[] = {
        {"text file", "Relaytone\r\nDébut Redémarrage\r\n", "too short"},
        {"signature", patched(0, "PK\x03\x04"), "signature"},
        {"sector size", patched(0x1E, std::string("\x0A\x00", 2)), "sector size"},
        {"chain loop", patched(fatSector, std::string("\x00\x00\x00\x00", 4)), "loops"},
        {"stream name", patched(directory + 128, std::string("X\0", 2)), "no Workbook stream"},
        {"not BIFF8", patched(512 + 4, std::string("\x00\x05", 2)), "BIFF8"},
        {"empty", "", "empty file"},
        // A kilobyte whose header declares tables of gigabytes, its DIFAT chain on itself.
        {"allocation table of 4 G sectors", compoundFile(1, 0xFFFFFFFF, {0}, 0, 0xFFFFFFFF, true),
         "allocation table larger than the file"},
        {"DIFAT of 4 G sectors", compoundFile(1, 1, {0}, 0, 0xFFFFFFFF, true), "DIFAT larger than the file"},
        {"DIFAT chain on itself", compoundFile(400, 300, {}, 200, 3, true), "DIFAT chain loops"},
        {"allocation sector twice", compoundFile(8, 2, {5, 5}, 0xFFFFFFFE, 0), "listed twice"},
    };
    for (const Case& c : cases) {
        std::vector<Sheet> sheets;
        const auto o = platform::xls::decodeWorkbook(c.bytes, sheets);
        EXPECT_FALSE(o.ok()) << c.what;
        // The actual reason is printed on failure, so a refusal by the wrong check shows which one
        // fired.
        EXPECT_NE(o.reason.find(c.reason), std::string::npos) << c.what << ": " << o.reason;
    }
}

}  // namespace
