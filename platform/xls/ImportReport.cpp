// The list of what an import into the grid does not keep as the workbook held it.
#include "platform/xls/ImportReport.h"

#include <QString>

#include "platform/LogText.h"

namespace platform::xls {
namespace {

// At most this many lines are kept, while count still counts every item.
constexpr size_t kMaxLines = 100;
constexpr int kMaxShownCharacters = 80;

// "A1", "IV65536".
std::string reference(int row, int column) {
    // Letters in bijective base 26: column 25 gives "Z", and column 26 gives c = 27, which makes
    // "A", then c = 1, which makes "A" again, giving "AA". Rows are shown counting from 1.
    std::string letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// A cell's text on one line, long texts cut.
std::string shown(const std::string& text) {
    // The cut counts UTF-16 units of the QString, so a UTF-8 character's bytes are not cut apart.
    const QString whole = QString::fromStdString(text);
    if (whole.size() <= kMaxShownCharacters) return logtext::visible(text);
    return logtext::visible(whole.left(kMaxShownCharacters).toStdString()) + "...";
}

// Null for plain text, which the grid keeps as it came, so such cells get no line.
const char* asText(Origin origin) {
    switch (origin) {
        case Origin::Number:
            return "number, imported as its text: ";
        case Origin::Boolean:
            return "boolean, imported as its text: ";
        case Origin::Error:
            return "error, imported as its text: ";
        case Origin::Formula:
            return "formula, imported as its result: ";
        case Origin::Text:
            break;
    }
    return nullptr;
}

}  // namespace

ImportReport reportImport(const std::vector<Sheet>& sheets, size_t imported, int columns, int rows) {
    ImportReport report;
    // Every item raises count, but only the first kMaxLines become lines.
    auto add = [&](std::string line) {
        ++report.count;
        if (report.lines.size() < kMaxLines) report.lines.push_back(std::move(line));
    };
    for (size_t i = 0; i < sheets.size(); ++i) {
        // The imported sheet and sheets without cells are passed over.
        if (i == imported || sheets[i].cells.empty()) continue;
        add("Sheet " + std::to_string(i + 1) + " \"" + shown(sheets[i].name) +
            "\" not imported: " + std::to_string(sheets[i].cells.size()) + " cells");
    }
    if (imported < sheets.size()) {
        for (const auto& [at, cell] : sheets[imported].cells) {
            const auto [row, column] = at;
            if (row >= rows || column >= columns) {
                if (cell.text.empty() && cell.origin == Origin::Text) continue;  // colours only
                add(reference(row, column) + " outside the grid (" + std::to_string(columns) + " columns, " +
                    std::to_string(rows) + " rows), not imported: " + shown(cell.text));
            } else if (const char* what = asText(cell.origin)) {
                add(reference(row, column) + " " + what + shown(cell.text));
            }
        }
    }
    // One more line gives the number of items left without a line, so lines can hold kMaxLines + 1
    // entries.
    if (report.count > int(report.lines.size()))
        report.lines.push_back("... and " + std::to_string(report.count - int(report.lines.size())) +
                               " more");
    return report;
}

}  // namespace platform::xls
