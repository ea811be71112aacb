// Workbook files on disk: replaced whole on write, read whole and checked before use.
#include "platform/xls/Workbook.h"

#include <cerrno>

#include "platform/AtomicFile.h"

namespace platform::xls {

Status writeWorkbook(const std::filesystem::path& file, const Sheet& sheet) {
    std::string bytes;
    if (Status o = encodeWorkbook(sheet, bytes); !o.ok()) return o;
    switch (atomicfile::replace(file, bytes, atomicfile::newFileMode())) {
        case atomicfile::Result::Written:
            return {};
        case atomicfile::Result::AccessDenied:
            return Status::failure(EACCES, "access denied: " + file.string());
        // IoError leaves the switch and falls to the EIO failure below, as does any result the
        // switch does not name, so every outcome but Written and AccessDenied reads "cannot
        // write".
        case atomicfile::Result::IoError:
            break;
    }
    return Status::failure(EIO, "cannot write " + file.string());
}

Status readWorkbook(const std::filesystem::path& file, std::vector<Sheet>& sheets) {
    std::string bytes;
    if (!atomicfile::readAll(file, bytes)) return Status::failure(EIO, "cannot read " + file.string());
    return decodeWorkbook(bytes, sheets);
}

// This reads the whole file as readWorkbook does but only tests its bytes. A read failure gives an
// errno (EIO), while foreign bytes give whatever probeWorkbook returns, so a caller can tell a
// file that failed from one that is not a workbook.
Status probeWorkbookFile(const std::filesystem::path& file) {
    std::string bytes;
    if (!atomicfile::readAll(file, bytes)) return Status::failure(EIO, "cannot read " + file.string());
    return probeWorkbook(bytes);
}

}  // namespace platform::xls
