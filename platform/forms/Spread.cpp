// The grid control over one QTableWidget per sheet; sizes read back as set, colours as VB values.
#include "platform/forms/Spread.h"

#include <cerrno>
#include <climits>
#include <new>

#include <QCursor>
#include <QHeaderView>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>

#include "platform/WinPath.h"
#include "platform/xls/ImportReport.h"

namespace platform::forms {
namespace {

// These are the starting values for every new sheet: rows and columns, column width in column
// units, row height, font and point size.
constexpr int kDefaultMaxCols = 500;
constexpr int kDefaultMaxRows = 500;
constexpr double kDefaultColWidth = 8.0;
constexpr double kDefaultRowHeight = 12.0;
// Item data roles that hold each cell's colours as VB values beside the brushes Qt paints with, so
// that reads give back the value set rather than the colour it resolved to.
constexpr int kForeRole = Qt::UserRole;
constexpr int kBackRole = Qt::UserRole + 1;
constexpr const char* kDefaultFont = "MS Sans Serif";
constexpr double kDefaultFontPoints = 8.25;

// A set high bit marks a system colour.
bool isSystemColour(int32_t colour) { return uint32_t(colour) & 0x80000000u; }

QColor displayColour(int32_t colour, const QPalette& palette) {
    // For a plain colour, the low byte is red, the next byte green and the next blue, so 0x0000FF
    // shows as pure red. For a system colour, the low byte picks a palette role: 5 gives Base, 8
    // gives Text, and every other value gives Button.
    if (!isSystemColour(colour)) return QColor(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
    switch (colour & 0xFF) {
        case 5:
            return palette.color(QPalette::Base);
        case 8:
            return palette.color(QPalette::Text);
        default:
            return palette.color(QPalette::Button);
    }
}

// A negative pixel count from the conversion is clamped to 0, so sizes are never negative.
int pixels(int32_t twips) { return std::max(0, pixelsOfTwips(twips)); }

// Only the family varies between sheets; every grid font has the same fixed point size.
QFont gridFont(const std::string& family) {
    QFont font(QString::fromStdString(family));
    font.setPointSizeF(kDefaultFontPoints);
    return font;
}

// A header too narrow for its text shows the text's beginning and an ellipsis, not a clip of its
// middle (Qt's header draws its labels whole and centred).
class ElidedHeaderLabels : public QProxyStyle {
public:
    // The style is parented to the header, so it is deleted together with the header.
    explicit ElidedHeaderLabels(QObject* owner) { setParent(owner); }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        // Other elements, options that are not header options, and empty labels are drawn
        // unchanged.
        if ((element != CE_Header && element != CE_HeaderLabel) || !header || header->text.isEmpty()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The whole section, or its label's part of it when a style sheet draws the section.
        QStyleOptionHeader elided = *header;
        // For a whole section the text may take only the label's sub-rectangle; for a label alone
        // it may take the rectangle it was given.
        const int room = element == CE_Header ? subElementRect(SE_HeaderLabel, header, widget).width()
                                              : header->rect.width();
        elided.text = header->fontMetrics.elidedText(header->text, Qt::ElideRight, room);
        QProxyStyle::drawControl(element, &elided, painter, widget);
    }
};

}  // namespace

// What a sheet keeps beside its table: the sizes as set and the names.
struct Spread::SheetLayout {
    std::string name;
    std::string font = kDefaultFont;
    // Widths are kept in column units as they were set, so ColWidth gives them back without pixel
    // rounding.
    std::map<int, double> colWidths;   // column 0 is the row-header column
    std::map<int, double> rowHeights;  // row 0 is the column-header row
    bool rowHeadersHidden = false;
    // The table takes its size only once a cell, header or size is written: a sheet made at the
    // default 500 by 500 and cut down at once would keep the larger table's memory for good.
    int rows = kDefaultMaxRows;
    int cols = kDefaultMaxCols;
    // sized stays false until sizedTable has applied rows and cols to the table.
    bool sized = false;
};

// Reset leaves a single fresh sheet, which is current.
Spread::Spread(QWidget* parent, int index) : Control<QStackedWidget>(parent, index) { Reset(); }

Spread::~Spread() = default;

// The current sheet's table. Before it is sized it has no rows or columns, so reads on an
// untouched sheet find no items.
QTableWidget* Spread::table() const { return static_cast<QTableWidget*>(currentWidget()); }

// The stored rows and cols are applied only the first time. After that, SetMaxRows and SetMaxCols
// resize the table directly.
QTableWidget* Spread::sizedTable(int index) {
    auto* t = static_cast<QTableWidget*>(widget(index));
    SheetLayout& l = layouts_[size_t(index)];
    if (!l.sized) {
        t->setRowCount(l.rows);
        t->setColumnCount(l.cols);
        l.sized = true;
    }
    return t;
}

QTableWidget* Spread::sizedTable() { return sizedTable(currentIndex()); }

void Spread::showEvent(QShowEvent* event) {
    // Showing the control sizes every sheet, so each one appears at its full grid even if no code
    // has written to it.
    for (int i = 0; i < count(); ++i) sizedTable(i);
    Control<QStackedWidget>::showEvent(event);
}
// layouts_ runs parallel to the stacked widgets: index i of each belongs to the same sheet.
Spread::SheetLayout& Spread::layout() { return layouts_[currentIndex()]; }
const Spread::SheetLayout& Spread::layout() const { return layouts_[currentIndex()]; }

// A new sheet takes the current redraw setting. It is named after the count that includes it, so
// the first sheet is "Sheet1" and the third "Sheet3".
void Spread::addSheet() {
    auto* sheet = new QTableWidget(this);
    sheet->setUpdatesEnabled(redraw_);
    auto* header = sheet->horizontalHeader();
    header->setStyle(new ElidedHeaderLabels(header));
    addWidget(sheet);
    SheetLayout l;
    l.name = "Sheet" + std::to_string(count());
    layouts_.push_back(l);
    sheet->setFont(gridFont(l.font));
}

// All sheets are deleted from the last one down, and then a single sheet, "Sheet1", is made again.
void Spread::Reset() {
    while (count() > 0) {
        QWidget* w = widget(count() - 1);
        removeWidget(w);
        delete w;
    }
    layouts_.clear();
    addSheet();
    setCurrentIndex(0);
}

// The setting applies to every existing sheet and is remembered for sheets added later.
void Spread::SetReDraw(bool redraw) {
    redraw_ = redraw;
    for (int i = 0; i < count(); ++i) widget(i)->setUpdatesEnabled(redraw);
}

void Spread::SetSheetCount(int sheets) {
    // At least one sheet is kept. Extra sheets are removed from the end together with their
    // layouts, so the remaining sheets keep their names and sizes.
    sheets = std::max(1, sheets);
    while (count() < sheets) addSheet();
    while (count() > sheets) {
        QWidget* w = widget(count() - 1);
        removeWidget(w);
        delete w;
        layouts_.pop_back();
    }
}

void Spread::SetSheet(int sheet) {
    // Sheets are numbered from 1; a number out of range is ignored.
    if (sheet >= 1 && sheet <= count()) setCurrentIndex(sheet - 1);
}

std::string Spread::SheetName() const { return layout().name; }
void Spread::SetSheetName(const std::string& name) { layout().name = name; }

int Spread::MaxCols() const { return layout().cols; }
void Spread::SetMaxCols(int columns) {
    // Negative values become 0. On an unsized sheet the value is only recorded and is applied
    // later by sizedTable.
    layout().cols = std::max(0, columns);
    if (layout().sized) table()->setColumnCount(layout().cols);
}
int Spread::MaxRows() const { return layout().rows; }
void Spread::SetMaxRows(int rows) {
    layout().rows = std::max(0, rows);
    if (layout().sized) table()->setRowCount(layout().rows);
}

// In VB coordinates, row 0 holds the column headers and column 0 the row headers. (0,0) and
// negative coordinates read as empty. Reading never sizes the table.
std::string Spread::Text(int col, int row) const {
    const QTableWidgetItem* item = nullptr;
    if (row == 0 && col >= 1)
        item = table()->horizontalHeaderItem(col - 1);
    else if (col == 0 && row >= 1)
        item = table()->verticalHeaderItem(row - 1);
    else if (row >= 1 && col >= 1)
        item = table()->item(row - 1, col - 1);
    return item ? item->text().toStdString() : std::string();
}

// The table is sized first, so an early write lands in the full grid. A write outside the grid is
// ignored; a cell's item is created on its first write.
void Spread::SetText(int col, int row, const std::string& text) {
    QTableWidget* t = sizedTable();
    const QString value = QString::fromStdString(text);
    if (row == 0 && col >= 1 && col <= t->columnCount()) {
        t->setHorizontalHeaderItem(col - 1, new QTableWidgetItem(value));
    } else if (col == 0 && row >= 1 && row <= t->rowCount()) {
        t->setVerticalHeaderItem(row - 1, new QTableWidgetItem(value));
    } else if (row >= 1 && col >= 1 && row <= t->rowCount() && col <= t->columnCount()) {
        QTableWidgetItem* item = t->item(row - 1, col - 1);
        if (!item) t->setItem(row - 1, col - 1, item = new QTableWidgetItem);
        item->setText(value);
    }
}

int32_t Spread::ForeColor(int col, int row) const {
    // A colour that was never set reads as kSysWindowText, and header cells always do.
    const QTableWidgetItem* item = row >= 1 && col >= 1 ? table()->item(row - 1, col - 1) : nullptr;
    const QVariant v = item ? item->data(kForeRole) : QVariant();
    return v.isValid() ? v.toInt() : kSysWindowText;
}

void Spread::SetForeColor(int col, int row, int32_t colour) {
    QTableWidget* t = sizedTable();
    if (row < 1 || col < 1 || row > t->rowCount() || col > t->columnCount()) return;
    QTableWidgetItem* item = t->item(row - 1, col - 1);
    if (!item) t->setItem(row - 1, col - 1, item = new QTableWidgetItem);
    // The raw value is stored for reads and export, and the brush gets the colour resolved against
    // the table's palette at the moment it is set.
    item->setData(kForeRole, colour);
    item->setForeground(displayColour(colour, t->palette()));
}

int32_t Spread::BackColor(int col, int row) const {
    const QTableWidgetItem* item = row >= 1 && col >= 1 ? table()->item(row - 1, col - 1) : nullptr;
    const QVariant v = item ? item->data(kBackRole) : QVariant();
    return v.isValid() ? v.toInt() : kSysWindowBackground;
}

void Spread::SetBackColor(int col, int row, int32_t colour) {
    QTableWidget* t = sizedTable();
    if (row < 1 || col < 1 || row > t->rowCount() || col > t->columnCount()) return;
    QTableWidgetItem* item = t->item(row - 1, col - 1);
    if (!item) t->setItem(row - 1, col - 1, item = new QTableWidgetItem);
    item->setData(kBackRole, colour);
    item->setBackground(displayColour(colour, t->palette()));
}

std::string Spread::FontName() const { return layout().font; }

void Spread::SetFontName(const std::string& name) {
    layout().font = name;
    // The font changes for the current sheet only.
    table()->setFont(gridFont(name));
}

// The grid colour is set through a style sheet on the current sheet's table, which replaces any
// style sheet that table had. System colours resolve against the Spread's own palette.
void Spread::SetGridColor(int32_t colour) {
    table()->setStyleSheet(
        QString("QTableView { gridline-color: %1; }").arg(displayColour(colour, palette()).name()));
}

QPixmap Spread::CursorPicture() const {
    const QCursor pointer = table()->viewport()->cursor();
    // Only a bitmap cursor yields a picture; a cursor of any other shape gives a null pixmap.
    return pointer.shape() == Qt::BitmapCursor ? pointer.pixmap() : QPixmap();
}

void Spread::SetCursorPicture(const QPixmap& picture) {
    // A null picture restores the viewport's inherited cursor.
    if (picture.isNull())
        table()->viewport()->unsetCursor();
    else
        table()->viewport()->setCursor(QCursor(picture, 0, 0));  // the picture's tip, top left
}

bool Spread::ColHidden(int col) const {
    // Column 0 stands for the row headers, whose hidden state is kept in the layout. Columns
    // beyond MaxCols read as not hidden.
    if (col == 0) return layout().rowHeadersHidden;
    return col >= 1 && col <= MaxCols() && table()->isColumnHidden(col - 1);
}

void Spread::SetColHidden(int col, bool hidden) {
    if (col == 0) {
        layout().rowHeadersHidden = hidden;
        // Hiding column 0 hides the row headers without sizing the table; only real columns call
        // sizedTable.
        table()->verticalHeader()->setVisible(!hidden);
    } else if (col >= 1 && col <= MaxCols()) {
        sizedTable()->setColumnHidden(col - 1, hidden);
    }
}

double Spread::ColWidth(int col) const {
    const auto& widths = layout().colWidths;
    const auto it = widths.find(col);
    // A width that was never set reads as the default of 8 units, whatever the table itself shows.
    return it == widths.end() ? kDefaultColWidth : it->second;
}

void Spread::SetColWidth(int col, double width) {
    // Column 0, the row-header column, is accepted. The width is stored first and then applied, so
    // it survives a later change of twips per column unit.
    if (col < 0 || col > MaxCols()) return;
    layout().colWidths[col] = std::max(0.0, width);
    applyColWidth(currentIndex(), col);
}

void Spread::applyColWidth(int sheetIndex, int col) {
    // The stored units go through ColWidthToTwips and then to pixels. Column 0 fixes the row
    // header's width without sizing the table; any other column sizes it.
    const int px = pixels(ColWidthToTwips(layouts_[size_t(sheetIndex)].colWidths.at(col)));
    if (col == 0)
        static_cast<QTableWidget*>(widget(sheetIndex))->verticalHeader()->setFixedWidth(px);
    else
        sizedTable(sheetIndex)->setColumnWidth(col - 1, px);
}

void Spread::SetTwipsPerColumnUnit(double twips) {
    // The value is at least 1 twip. Every width stored on every sheet is applied again, so the
    // pixel sizes follow the new unit; columns whose width was never set keep the table's own
    // width.
    twipsPerColumnUnit_ = std::max(1.0, twips);
    for (int sheet = 0; sheet < count(); ++sheet)
        for (const auto& [col, width] : layouts_[size_t(sheet)].colWidths) applyColWidth(sheet, col);
}

int32_t Spread::TextWidthTwips(const std::string& text) const {
    // What the table's own delegate asks of the style for such a cell, and its grid line.
    const QTableWidget* t = table();
    // The option is filled as the table's delegate fills it for a display cell, with the table's
    // font, so the style gives the same width it would give such a cell.
    QStyleOptionViewItem option;
    option.initFrom(t);
    option.font = t->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.text = QString::fromStdString(text);
    option.features = QStyleOptionViewItem::HasDisplay;
    const int width = t->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), t).width();
    // One pixel is added for the grid line when the grid shows; a text 50 pixels wide then counts
    // as 51 * kTwipsPerPixel twips.
    return (width + (t->showGrid() ? 1 : 0)) * kTwipsPerPixel;
}

double Spread::RowHeight(int row) const {
    const auto& heights = layout().rowHeights;
    const auto it = heights.find(row);
    return it == heights.end() ? kDefaultRowHeight : it->second;
}

void Spread::SetRowHeight(int row, double height) {
    if (row < 0 || row > MaxRows()) return;
    height = std::max(0.0, height);
    layout().rowHeights[row] = height;
    const int px = pixels(RowHeightToTwips(height));
    // Row 0 sets the column header's fixed height without sizing the table.
    if (row == 0)
        table()->horizontalHeader()->setFixedHeight(px);
    else
        sizedTable()->setRowHeight(row - 1, px);
}

void Spread::writeLog(const std::string& logFile, const std::string& line, bool append) const {
    // An empty log name means no logging. A failed write records the file in reportRefusal_, which
    // this const method can set.
    if (logFile.empty()) return;
    if (!writeReportLine(winpath::toHost(logFile), reportStamp(), line, append)) reportRefusal_ = logFile;
}

SpreadExport Spread::exportOf(const std::string& file, const std::string& sheetName,
                              const std::string& logFile) const {
    // The job carries both the Windows and the host forms of the paths, and a stamp taken now.
    SpreadExport job{file,
                     logFile,
                     winpath::toHost(file),
                     logFile.empty() ? std::filesystem::path() : winpath::toHost(logFile),
                     reportStamp(),
                     {}};
    xls::Sheet& sheet = job.sheet;
    sheet.name = sheetName;
    const QTableWidget* t = table();
    // Only cells that have text or a non-system colour are exported, keyed by 0-based (row,
    // column).
    for (int r = 0; r < t->rowCount(); ++r) {
        for (int c = 0; c < t->columnCount(); ++c) {
            const QTableWidgetItem* item = t->item(r, c);
            if (!item) continue;
            xls::Cell cell;
            cell.text = item->text().toStdString();
            // System colours have no place in a workbook; they stay the automatic colours.
            if (const int32_t fore = ForeColor(c + 1, r + 1); !isSystemColour(fore)) cell.foreColour = fore;
            if (const int32_t back = BackColor(c + 1, r + 1); !isSystemColour(back)) cell.backColour = back;
            if (!cell.text.empty() || cell.foreColour || cell.backColour) sheet.cells[{r, c}] = cell;
        }
    }
    return job;
}

bool Spread::ExportToExcel(const std::string& file, const std::string& sheetName, const std::string& logFile,
                           int32_t /*flags*/) {
    // Runs at once, and flags are ignored. The refusal reason is always replaced, but a report
    // refusal is recorded only when there is one, so an earlier one stays otherwise.
    const ExportOutcome o = exportNow(exportOf(file, sheetName, logFile));
    excelRefusal_ = o.status.reason;
    if (!o.reportRefused.empty()) reportRefusal_ = o.reportRefused;
    return o.status.ok();
}

void Spread::ExportToExcelLater(const std::string& file, const std::string& sheetName,
                                const std::string& logFile,
                                std::function<void(const ExportOutcome&)> done) const {
    // The sheet is copied into the job before exportLater is called, so edits made afterwards do
    // not reach the file; done receives the outcome.
    exportLater(exportOf(file, sheetName, logFile), std::move(done));
}

int16_t Spread::IsExcelFile(const std::string& file, const std::string& logFile) {
    Status o;
    try {
        o = xls::probeWorkbookFile(winpath::toHost(file));
    } catch (const std::bad_alloc&) {
        o = Status::failure(ENOMEM, "not enough memory to read the workbook");
    }
    excelRefusal_ = o.reason;
    // Only failures are logged; the function returns 1 or 0.
    if (!o.ok()) writeLog(logFile, "Import " + file + ": " + o.reason);
    return o.ok() ? 1 : 0;
}

bool Spread::GetExcelSheetList(const std::string& file, std::vector<std::string>& list, int16_t& listCount,
                               const std::string& logFile, int16_t& handle, bool /*replace*/) {
    std::vector<xls::Sheet> sheets;
    Status o;
    try {
        o = xls::readWorkbook(winpath::toHost(file), sheets);
    } catch (const std::bad_alloc&) {
        o = Status::failure(ENOMEM, "not enough memory to read the workbook");
    }
    excelRefusal_ = o.reason;
    writeLog(logFile, "Import " + file + ": " + (o.ok() ? std::string("read") : o.reason));
    if (!o.ok()) return false;
    list.clear();
    for (const xls::Sheet& s : sheets) list.push_back(s.name);
    // The count is capped at INT16_MAX, while list itself keeps every name.
    listCount = int16_t(std::min<size_t>(list.size(), INT16_MAX));
    workbook_ = std::move(sheets);
    // Each successful read gets a new handle, so handles from earlier reads no longer match in
    // importArea.
    handle = ++workbookHandle_;
    return true;
}

bool Spread::importArea(int16_t handle, int16_t sheetIndex, int cols, int rows) {
    // Only the handle of the latest read is accepted, and the sheet index counts from 0.
    if (handle != workbookHandle_ || sheetIndex < 0 || size_t(sheetIndex) >= workbook_.size()) {
        excelRefusal_ = "no such sheet in the workbook read";
        return false;
    }
    excelRefusal_.clear();
    const xls::Sheet& sheet = workbook_[sheetIndex];
    int usedRows = 0, usedColumns = 0;
    // The first pass finds the extent of the cells inside the limits. Cells at (0,0) and (4,2)
    // within large limits give 5 rows and 3 columns.
    for (const auto& [at, cell] : sheet.cells) {
        if (at.first >= rows || at.second >= cols) continue;
        usedRows = std::max(usedRows, at.first + 1);
        usedColumns = std::max(usedColumns, at.second + 1);
    }
    QTableWidget* t = table();
    t->clearContents();
    // The grid is resized before the cells are written, because SetText ignores cells outside the
    // grid.
    SetMaxRows(usedRows);
    SetMaxCols(usedColumns);
    for (const auto& [at, cell] : sheet.cells) {
        if (at.first >= rows || at.second >= cols) continue;
        const int col = at.second + 1, row = at.first + 1;
        SetText(col, row, cell.text);
        if (cell.foreColour) SetForeColor(col, row, *cell.foreColour);
        if (cell.backColour) SetBackColor(col, row, *cell.backColour);
    }
    // The current sheet takes the workbook sheet's name.
    layout().name = sheet.name;
    return true;
}

bool Spread::ImportExcelSheet(int16_t handle, int16_t sheetIndex) {
    // Imports the whole sheet, up to the workbook format's own maximum rows and columns.
    return importArea(handle, sheetIndex, xls::kMaxColumns, xls::kMaxRows);
}

bool Spread::ImportExcelSheet(int16_t handle, int16_t sheetIndex, int cols, int rows,
                              const std::string& logFile, int& notHeld) {
    // notHeld is reset first, so a failed import reports 0.
    notHeld = 0;
    // Negative limits become 0 for the import, while reportImport gets the limits as passed. Its
    // lines are appended to the log.
    if (!importArea(handle, sheetIndex, std::max(0, cols), std::max(0, rows))) return false;
    const xls::ImportReport report = xls::reportImport(workbook_, size_t(sheetIndex), cols, rows);
    for (const std::string& line : report.lines) writeLog(logFile, line, true);
    notHeld = report.count;
    return true;
}

}  // namespace platform::forms
