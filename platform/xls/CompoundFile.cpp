// OLE2 compound file: the header, the sector allocation table, the directory and the chains.
#include "platform/xls/CompoundFile.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/xls/Bytes.h"

namespace platform::xls::compound {
namespace {

using namespace bytes;

// Compared with the first eight bytes of the file in open and written first by pack.
constexpr std::string_view kSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
// Ends a chain: chain and miniChain stop at this value, and pack writes it after a chain's last
// sector and into start fields that have no chain.
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
// Marks the FAT's own sectors in the table that pack writes.
constexpr uint32_t kFatSect = 0xFFFFFFFD;
// The same bits as kFreeSect, used in directory entries for a missing sibling or child.
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr size_t kSector = 512;
// Sector numbers the header holds from offset 0x4C to its end (0x4C + 109 × 4 = 512); pack writes
// no DIFAT sectors, so it can describe at most 109 FAT sectors.
constexpr size_t kHeaderFatSlots = 109;
// Streams shorter than this belong to the mini stream; pack pads its stream to this size and
// writes the value into the header, while Reader takes the header's own value.
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr size_t kDirEntry = 128;
constexpr size_t kMiniSector = 64;

// Writes one UTF-16LE unit per byte of the name and pads the 64-byte name field with zeros. It
// then stores the length in bytes, counting the terminating zero unit: "Workbook" gives 18.
void putName(std::string& entry, const std::string& name) {
    for (char c : name) put16(entry, uint8_t(c));  // ASCII names only
    entry.resize(64, '\0');
    put16(entry, uint32_t(name.size() + 1) * 2);
}

// Builds one 128-byte entry: the name at 0, the type at 0x42 and the colour at 0x43. The left
// sibling, right sibling and child follow at 0x44, 0x48 and 0x4C, then the first sector at 0x74,
// the size at 0x78 and the high size word at 0x7C. Reader reads the type, start and size at these
// same offsets.
std::string directoryEntry(const std::string& name, int type, uint32_t child, uint32_t start, uint32_t size) {
    std::string e;
    putName(e, name);
    put8(e, type);
    put8(e, 1);  // black: a tree of one node is trivially balanced
    put32(e, kNoStream);
    put32(e, kNoStream);
    put32(e, child);
    e.resize(0x74, '\0');  // class id, state bits and time stamps stay zero
    put32(e, start);
    put32(e, size);
    put32(e, 0);
    return e;
}

// An unused 128-byte entry: its name and type are zero, and both siblings and the child are
// kNoStream at 0x44, 0x48 and 0x4C.
std::string emptyEntry() {
    std::string e(0x44, '\0');
    put32(e, kNoStream);
    put32(e, kNoStream);
    put32(e, kNoStream);
    e.resize(kDirEntry, '\0');
    return e;
}

// The compound file as read: its sectors, the allocation tables and the directory.
class Reader {
public:
    // Only a view of the bytes is kept, and every view the reader hands out points into them, so
    // the caller's buffer must outlive the reader.
    explicit Reader(std::string_view file) : file_(file) {}

    // Checks the header, then reads the whole FAT and the directory chain. stream depends on both,
    // so open must succeed before stream is called. The shift at 0x1E must be 9 or 12, giving
    // 512-byte or 4096-byte sectors.
    Status open() {
        if (file_.empty()) return refused("empty file");
        if (file_.size() < 512) return refused("file too short for a compound file header");
        if (file_.substr(0, 8) != kSignature) return refused("not a compound file (signature)");
        if (get16(file_, 0x1C) != 0xFFFE) return refused("compound file: bad byte order mark");
        const uint32_t shift = get16(file_, 0x1E);
        if (shift != 9 && shift != 12) return refused("compound file: bad sector size");
        sector_ = size_t(1) << shift;
        if (get16(file_, 0x20) != 6) return refused("compound file: bad mini sector size");
        if (file_.size() < sector_) return refused("compound file truncated in its header");
        // Sector n starts at sector_ + n × sector_ because the header takes the whole first
        // sector. A partial sector at the end is not counted: a 2000-byte file with 512-byte
        // sectors has (2000 − 512) / 512 = 2 sectors.
        sectorCount_ = (file_.size() - sector_) / sector_;
        miniCutoff_ = get32(file_, 0x38);

        if (Status o = readFat(); !o.ok()) return o;
        // The directory starts at the sector named at header offset 0x30 and follows the FAT like
        // any stream.
        if (Status o = chain(get32(file_, 0x30), fat_, directory_); !o.ok())
            return refused("directory: " + o.reason);
        // At least one entry is needed, because readMiniStream takes the root entry from the first
        // 128 bytes.
        if (directory_.size() < kDirEntry) return refused("compound file: empty directory");
        return {};
    }

    // Scans every directory entry in order instead of walking the tree, and the first stream entry
    // (type 2) whose name matches wins. The data is read whole through the FAT or the mini stream
    // and then cut to the entry's size, so sector padding never reaches out.
    Status stream(const std::string& wanted, std::string& out) {
        for (size_t at = 0; at + kDirEntry <= directory_.size(); at += kDirEntry) {
            const std::string_view e = std::string_view(directory_).substr(at, kDirEntry);
            if (get8(e, 0x42) != 2 || !nameIs(e, wanted)) continue;
            const uint32_t start = get32(e, 0x74);
            const uint64_t size = entrySize(e);
            std::string data;
            // Streams under the cut-off live in the mini stream (other spreadsheets write small
            // workbooks there; Excel and our writer pad theirs past it).
            if (Status o = size < miniCutoff_ ? miniChain(start, data) : chain(start, fat_, data); !o.ok())
                return refused("stream " + wanted + ": " + o.reason);
            // The chain must cover the declared size; a shorter chain is refused rather than
            // returned short.
            if (data.size() < size) return refused("stream " + wanted + " truncated");
            data.resize(size);
            out = std::move(data);
            return {};
        }
        return refused("no " + wanted + " stream in the compound file");
    }

private:
    // The stored length counts bytes including the terminating zero, so "Workbook" must store 18.
    // Each UTF-16 unit must then be ASCII and equal the wanted byte when case is ignored.
    static bool nameIs(std::string_view entry, const std::string& wanted) {
        const uint32_t length = get16(entry, 0x40);
        if (length != (wanted.size() + 1) * 2) return false;
        for (size_t i = 0; i < wanted.size(); ++i) {
            const uint32_t c = get16(entry, 2 * i);
            if (c > 127 || std::tolower(int(c)) != std::tolower(uint8_t(wanted[i]))) return false;
        }
        return true;
    }

    // Every caller checks this before calling sectorBytes, which does no check of its own.
    bool sectorPresent(uint32_t s) const { return s < sectorCount_; }
    std::string_view sectorBytes(uint32_t s) const {
        return file_.substr(sector_ + size_t(s) * sector_, sector_);
    }

    // Every table is held to the file's own sectors, and the DIFAT chain is followed once per
    // sector: a damaged header must not make a small file take the memory of a large one.
    Status readFat() {
        // The FAT sector count at 0x2C is capped at sectorCount_, which also bounds the reserve
        // below.
        const uint32_t fatCount = get32(file_, 0x2C);
        if (fatCount > sectorCount_) return refused("compound file: allocation table larger than the file");
        std::vector<uint32_t> fatSectors;
        // The first FAT sector numbers come from the header slots.
        for (size_t i = 0; i < kHeaderFatSlots && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(get32(file_, 0x4C + 4 * i));
        std::vector<bool> seen(sectorCount_, false);
        // The DIFAT's first sector is at 0x44 and its sector count at 0x48; the loop stops once
        // fatCount numbers are known.
        uint32_t difat = get32(file_, 0x44);
        const uint32_t difatCount = get32(file_, 0x48);
        if (difatCount > sectorCount_) return refused("compound file: DIFAT larger than the file");
        for (uint32_t n = difatCount; n > 0 && fatSectors.size() < fatCount; --n) {
            if (!sectorPresent(difat)) return refused("compound file truncated (DIFAT)");
            if (seen[difat]) return refused("compound file: DIFAT chain loops");
            seen[difat] = true;
            const std::string_view s = sectorBytes(difat);
            // A DIFAT sector holds sector_/4 − 1 FAT sector numbers (127 for 512 bytes), and its
            // last four bytes name the next DIFAT sector.
            for (size_t i = 0; i + 4 < sector_ && fatSectors.size() < fatCount; i += 4)
                fatSectors.push_back(get32(s, i));
            difat = get32(s, sector_ - 4);
        }
        if (fatSectors.size() < fatCount) return refused("compound file: allocation table incomplete");
        // The same bitmap is reused to catch a FAT sector that is listed twice.
        std::fill(seen.begin(), seen.end(), false);
        fat_.reserve(size_t(fatCount) * (sector_ / 4));
        for (uint32_t s : fatSectors) {
            if (!sectorPresent(s)) return refused("compound file truncated (allocation table)");
            if (seen[s]) return refused("compound file: allocation table sector listed twice");
            seen[s] = true;
            const std::string_view b = sectorBytes(s);
            // Each FAT sector adds sector_/4 entries, so entry n names the sector that comes after
            // sector n.
            for (size_t i = 0; i < sector_; i += 4) fat_.push_back(get32(b, i));
        }
        return {};
    }

    // The sectors of a chain, each once, all inside the file.
    Status chain(uint32_t start, const std::vector<uint32_t>& table, std::string& out) const {
        // Each call has its own bitmap: two chains may share sectors, but one chain may not
        // revisit any.
        std::vector<bool> seen(sectorCount_, false);
        for (uint32_t s = start; s != kEndOfChain;) {
            if (!sectorPresent(s)) return refused("chain leaves the file (truncated)");
            if (seen[s]) return refused("chain loops");
            seen[s] = true;
            // The sector is appended before its own table entry is looked up, so a chain's last
            // sector needs an entry even though that entry only holds kEndOfChain.
            out.append(sectorBytes(s));
            if (s >= table.size()) return refused("chain beyond the allocation table");
            s = table[s];
        }
        return {};
    }

    uint64_t entrySize(std::string_view entry) const {
        // With 512-byte sectors only the 32 bits at 0x78 count; with 4096-byte sectors the word at
        // 0x7C is the high half.
        return get32(entry, 0x78) | (sector_ == 512 ? 0 : uint64_t(get32(entry, 0x7C)) << 32);
    }

    // The mini stream (the root entry's chain) and its table, read at the first small stream.
    Status readMiniStream() {
        // The mini stream is read only once; later small streams reuse miniFat_ and miniStream_.
        if (miniRead_) return {};
        const std::string_view root = std::string_view(directory_).substr(0, kDirEntry);
        // The root entry must be the first entry and have type 5; its chain is the mini stream.
        if (get8(root, 0x42) != 5) return refused("compound file: no root entry");
        std::string table;
        // The mini FAT starts at the sector named at header offset 0x3C, is read like a stream,
        // and is then split into 32-bit entries.
        if (Status o = chain(get32(file_, 0x3C), fat_, table); !o.ok())
            return refused("mini allocation table: " + o.reason);
        for (size_t i = 0; i + 4 <= table.size(); i += 4) miniFat_.push_back(get32(table, i));
        if (Status o = chain(get32(root, 0x74), fat_, miniStream_); !o.ok())
            return refused("mini stream: " + o.reason);
        const uint64_t size = entrySize(root);
        if (miniStream_.size() < size) return refused("mini stream truncated");
        // Trimming to the root's size leaves out sector padding, and that trimmed size fixes how
        // many mini sectors miniChain allows.
        miniStream_.resize(size);
        miniRead_ = true;
        return {};
    }

    // The 64-byte sectors of a chain in the mini stream, each once, all inside it.
    Status miniChain(uint32_t start, std::string& out) {
        if (Status o = readMiniStream(); !o.ok()) return o;
        // Rounded up, so a 130-byte mini stream has 3 mini sectors, the last only 2 bytes long;
        // substr then copies the short remainder.
        const size_t count = (miniStream_.size() + kMiniSector - 1) / kMiniSector;
        std::vector<bool> seen(count, false);
        for (uint32_t s = start; s != kEndOfChain;) {
            if (s >= count) return refused("chain leaves the mini stream (truncated)");
            if (seen[s]) return refused("chain loops");
            seen[s] = true;
            // Mini sector s lies at s × 64 within the mini stream.
            out.append(std::string_view(miniStream_).substr(size_t(s) * kMiniSector, kMiniSector));
            if (s >= miniFat_.size()) return refused("chain beyond the mini allocation table");
            s = miniFat_[s];
        }
        return {};
    }

    std::string_view file_;
    // Set by open from the header's shift.
    size_t sector_ = 512;
    // Sectors after the header sector; every sector number read from the file is checked against
    // this.
    size_t sectorCount_ = 0;
    // Replaced by open with the value at header offset 0x38.
    uint32_t miniCutoff_ = kMiniStreamCutoff;
    // The whole FAT, indexed by sector number.
    std::vector<uint32_t> fat_;
    // The directory stream's bytes, 128 per entry.
    std::string directory_;
    bool miniRead_ = false;
    std::vector<uint32_t> miniFat_;
    std::string miniStream_;
};

}  // namespace

// Writes a version 3 file of 512-byte sectors in this order: the header, stream sectors 0 to n−1,
// FAT sectors n to n+f−1, then one directory sector n+f. A 4096-byte stream gives 8 data sectors,
// the FAT at sector 8 and the directory at sector 9.
Status pack(const std::string& streamName, std::string_view stream, std::string& file) {
    // Streams under the cut-off would go to the mini stream; a padded stream keeps one road.
    std::string data(stream);
    // The declared size is the padded size, so a reader gets the padding zeros back as part of the
    // stream.
    if (data.size() < kMiniStreamCutoff) data.resize(kMiniStreamCutoff, '\0');
    const size_t declaredSize = data.size();
    const size_t streamSectors = (data.size() + kSector - 1) / kSector;
    data.resize(streamSectors * kSector, '\0');

    const size_t perFatSector = kSector / 4;
    size_t fatSectors = 1;
    while (fatSectors * perFatSector < streamSectors + fatSectors + 1) ++fatSectors;
    // Only the 109 header slots are written, with no DIFAT.
    if (fatSectors > kHeaderFatSlots) return refused("workbook too large for this writer");

    const uint32_t firstFat = uint32_t(streamSectors);
    const uint32_t dirSector = uint32_t(streamSectors + fatSectors);

    std::string header(kSignature);
    header.resize(0x18, '\0');
    // Minor and major version, then the byte order mark, sector shift 9 and mini sector shift 6;
    // open checks the last three.
    put16(header, 0x003E);
    put16(header, 0x0003);
    put16(header, 0xFFFE);
    put16(header, 9);
    put16(header, 6);
    header.resize(0x28, '\0');
    put32(header, 0);  // directory sectors are not counted in version 3
    put32(header, uint32_t(fatSectors));
    // Then come the directory's first sector, the transaction field and the cut-off. An empty mini
    // FAT and an empty DIFAT follow, each as start kEndOfChain and count 0.
    put32(header, dirSector);
    put32(header, 0);
    put32(header, kMiniStreamCutoff);
    put32(header, kEndOfChain);
    put32(header, 0);
    put32(header, kEndOfChain);
    put32(header, 0);
    // The FAT sectors directly follow the stream sectors; unused slots are kFreeSect.
    for (size_t i = 0; i < kHeaderFatSlots; ++i)
        put32(header, i < fatSectors ? firstFat + uint32_t(i) : kFreeSect);

    std::string fat;
    // The stream is one run: sector s points to s + 1 and the last sector ends the chain.
    for (size_t s = 0; s < streamSectors; ++s)
        put32(fat, s + 1 < streamSectors ? uint32_t(s + 1) : kEndOfChain);
    // Then the FAT sectors are marked as such, and the single directory sector ends its chain at
    // once; the rest of the FAT is free.
    for (size_t s = 0; s < fatSectors; ++s) put32(fat, kFatSect);
    put32(fat, kEndOfChain);
    while (fat.size() < fatSectors * kSector) put32(fat, kFreeSect);

    // The root (type 5) has the stream entry as its child and no mini stream; the stream entry
    // (type 2) starts at sector 0. Two empty entries fill out the 512-byte directory sector.
    std::string directory = directoryEntry("Root Entry", 5, 1, kEndOfChain, 0);
    directory += directoryEntry(streamName, 2, kNoStream, 0, uint32_t(declaredSize));
    directory += emptyEntry();
    directory += emptyEntry();

    // The concatenation order matches the sector numbers given above.
    file = header + data + fat + directory;
    return {};
}

Status unpack(std::string_view file, const std::string& streamName, std::string& stream) {
    Reader reader(file);
    if (Status o = reader.open(); !o.ok()) return o;
    return reader.stream(streamName, stream);
}

}  // namespace platform::xls::compound
