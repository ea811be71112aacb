// The global workbook grid's layout per station, its widths and its workbook.
#include "shell/Lib_Tableur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ErrorTrap.h"
#include "engine/Frm_MainBis.h"
#include "foundation/Conversions.h"
#include "foundation/DailyLog.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/RunState.h"
#include "foundation/Site.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/LogText.h"
#include "platform/forms/Spread.h"
#include "settings/SettingsFlags.h"
#include "shell/Frm_Main.h"

namespace Lib_Tableur {
namespace {

const std::string kModule = "Lib_Tableur";
constexpr int32_t kBlack = 0x000000;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kRed = 0x0000FF;
// Colours are packed with the first component in the lowest byte, so kRed's 0xFF is the lowest
// byte and 197, 206 and 217 go into the low, middle and high bytes.
constexpr int32_t kGridColour = 197 | 206 << 8 | 217 << 16;
constexpr double kColumnWidth = 6.5;
constexpr double kRowHeight = 10.5;
// kHourWidth is in column units: it sizes the width unit and is taken from each station's share of
// the width.
constexpr double kHourWidth = 6.0;
// Taken off the grid's width in twips before that width is shared between the stations.
constexpr int32_t kMarginTwips = 540;

// The count is clamped to 0..kMaxStations, so a negative count gives no columns and a large one is
// capped.
int16_t nbStations() { return std::clamp<int16_t>(PbINbStations, 0, kMaxStations); }

// Only the base index is clamped; callers pass an index from 0 to nbStations() - 1.
std::string stationLabel(int16_t index) {
    const int16_t base = std::clamp<int16_t>(PbINoBase, 0, kMaxBases - 1);
    return PbTBases[base].Stations[index].Lib;
}

// What every sheet gets before its per-station build.
void formatSheet(platform::forms::Spread& sheetGrid) {
    sheetGrid.SetGridColor(kGridColour);
    // The drag cursor is set only when Frm_MainBis exists; otherwise the sheet keeps its default
    // cursor.
    if (Frm_MainBis::exists()) sheetGrid.SetCursorPicture(Frm_MainBis::get().ImageDragAndDrop);
}

// A copy of a workbook the grid cannot read, under its date ("Global_20261210_040815.xls"), so
// that the export does not destroy what it holds. Empty when the copy failed.
std::string keepCopy(const std::string& fichier) {
    // When a copy from the same second is already there, the loop adds a suffix:
    // Global_20261210_040815.xls taken gives Global_20261210_040815_2.xls, then _3.
    const std::string base = globalWorkbookFolder() + "Global_" +
                             Lib_Public::Date2StringEx(platform::clock::now(), "YYYYMMDD_hhmmss");
    std::string copyPath = base + ".xls";
    for (int n = 2; Lib_Systeme::File_Exist(copyPath); ++n)
        copyPath = base + "_" + std::to_string(n) + ".xls";
    return Lib_Systeme::File_Copy(fichier, copyPath) ? copyPath : std::string();
}

// Keeps aside a workbook the grid does not hold whole, with one log line that starts with what
// happened; an empty file holds nothing to keep. True when the export may replace it.
bool setAside(const std::string& fichier, const std::string& finding, const std::string& caller) {
    // A zero-size file loses nothing when it is overwritten, so it is released without a copy.
    if (Lib_Systeme::TailleDuFichier(fichier) == 0) {
        Lib_Public::TraceLog(-1, -1, -1,
                             "Warning: " + finding + " |Empty file: no copy needed |Sub: " + caller);
        return true;
    }
    const std::string copyPath = keepCopy(fichier);
    // With no copy kept, the false result leaves PbBClasseurGlobalLu false, and every export for
    // this run writes nothing.
    if (copyPath.empty()) {
        Lib_Public::TraceLog(-1, -1, -1,
                             "Err: " + finding + " |No copy kept: not replaced this run |Sub: " + caller);
        return false;
    }
    Lib_Public::TraceLog(-1, -1, -1, "Warning: " + finding + " |Kept as: " + copyPath + " |Sub: " + caller);
    return true;
}

// A report file the grid would not write through a link planted in its place: one line.
void logReportRefused(const std::string& refused, const std::string& caller) {
    Lib_Public::TraceLog(
        -1, -1, -1,
        "Err: Workbook report not written: a symbolic link in its place: " + refused + " |Sub: " + caller);
}

// Logs only when the grid reports a refused report path.
void logReportRefusal(platform::forms::Spread& sheetGrid, const std::string& caller) {
    const std::string refused = sheetGrid.TakeReportRefusal();
    if (!refused.empty()) logReportRefused(refused, caller);
}

}  // namespace

// Stations are numbered from 1: n = 1 gives 1, 2, 3 and n = 2 gives 4, 5, 6, so column 0 is never
// a station's.
void DetermineNoColAffichage(int16_t n, int32_t& c1, int32_t& c2, int32_t& c3) {
    c1 = (int32_t(n) - 1) * 3 + 1;
    c2 = c1 + 1;
    c3 = c1 + 2;
}

void InitGeneralTableur(bool init, bool resize) {
    if (!fpSpreadGlobal) return;
    engine::Trap(kModule + ":InitGeneralTableur", [&] {
        platform::forms::Spread& sheetGrid = *fpSpreadGlobal;
        // The grid is reset to one sheet, then formatted before InitGeneralTableurGlobal builds
        // the layout.
        sheetGrid.Reset();
        sheetGrid.SetSheetCount(1);
        // The original's smaller grid font held a time in the time column: the width unit is
        // widened until the column does in this grid's font, whatever the desktop's.
        sheetGrid.SetTwipsPerColumnUnit(
            std::max<double>(platform::forms::Spread::kTwipsPerColumnUnit,
                             std::ceil(sheetGrid.TextWidthTwips("00:00:00") / kHourWidth)));
        for (int sheet = 1; sheet <= sheetGrid.SheetCount(); ++sheet) {
            sheetGrid.SetSheet(sheet);
            formatSheet(sheetGrid);
        }
        InitGeneralTableurGlobal(init, resize);
        // Sheet 1 is left active for the callers.
        sheetGrid.SetSheet(1);
    });
}

void InitGeneralTableurGlobal(bool init, bool resize) {
    if (!fpSpreadGlobal) return;
    engine::Trap(kModule + ":InitGeneralTableurGlobal", [&] {
        platform::forms::Spread& sheetGrid = *fpSpreadGlobal;
        // Read once, so every sheet gets the same count even if the global changes.
        const int16_t stations = nbStations();
        for (int sheet = 1; sheet <= sheetGrid.SheetCount(); ++sheet) {
            sheetGrid.SetSheet(sheet);
            // Drawing stays off while cells change and comes back on at the end of each sheet.
            sheetGrid.SetReDraw(false);
            int32_t c1, c2, c3;
            if (init) {
                // Three columns per station; with 0 stations the grid has no columns.
                sheetGrid.SetMaxCols(3 * stations);
                sheetGrid.SetMaxRows(kSpreadsheetRows);
                for (int16_t i = 0; i < stations; ++i) {
                    DetermineNoColAffichage(int16_t(i + 1), c1, c2, c3);
                    // The header row 0 of all three columns carries the station's label.
                    for (int32_t c : {c1, c2, c3}) sheetGrid.SetText(c, 0, stationLabel(i));
                    // c3 holds the full timestamp written on restart and is kept hidden.
                    sheetGrid.SetColHidden(c3, true);
                }
                sheetGrid.SetColHidden(0, true);
                for (int c = 1; c <= sheetGrid.MaxCols(); ++c) sheetGrid.SetColWidth(c, kColumnWidth);
                for (int16_t n = 1; n <= stations; ++n) {
                    DetermineNoColAffichage(n, c1, c2, c3);
                    for (int r = 1; r <= sheetGrid.MaxRows(); ++r) {
                        sheetGrid.SetRowHeight(r, kRowHeight);
                        // The time and timestamp columns get black backgrounds with white text; c2
                        // keeps its colours.
                        for (int32_t c : {c1, c3}) {
                            sheetGrid.SetBackColor(c, r, kBlack);
                            sheetGrid.SetForeColor(c, r, kWhite);
                        }
                    }
                }
            }
            if (resize) {
                // The grid lies in a tab's layout: its size is the widget's, not a twip Move.
                int32_t widthValue = sheetGrid.width() * platform::forms::kTwipsPerPixel - kMarginTwips;
                Lib_Public::CheckValiditeValeurMin(widthValue, 0);
                // Example: 9540 twips wide gives 9000 after the margin; with a unit of 100 that is
                // 90 units, so 3 stations get 30 units each and the text column gets 24. With 0
                // stations the share is 0, which avoids dividing by zero.
                const double perStationCost =
                    stations > 0 ? (double(widthValue) / sheetGrid.TwipsPerColumnUnit()) / stations : 0.0;
                // A window too narrow for the time column leaves the text column at 0.
                const double textValue = std::max(0.0, perStationCost - kHourWidth);
                for (int16_t n = 1; n <= stations; ++n) {
                    DetermineNoColAffichage(n, c1, c2, c3);
                    sheetGrid.SetColWidth(c1, kHourWidth);
                    sheetGrid.SetColWidth(c2, textValue);
                    // c3 is both hidden and given zero width.
                    sheetGrid.SetColWidth(c3, 0);
                }
            }
            sheetGrid.SetReDraw(true);
        }
    });
}

void TableurInitDemarrage(int16_t /*noBase*/, const std::string& labelText) {
    if (!fpSpreadGlobal) return;
    engine::Trap("Frm_Main:TableurInitDemarrage", [&] {
        platform::forms::Spread& sheetGrid = *fpSpreadGlobal;
        // One clock reading feeds both strings, so the hour and the timestamp agree.
        const platform::LocalClockTime currentTime = platform::clock::now();
        const std::string hour = Lib_Public::Date2StringEx(currentTime, "hh:mm:ss");
        const std::string horodatage = Lib_Public::Date2StringEx(currentTime, "YYYY-MM-DD hh:mm:ss");
        for (int sheet = 1; sheet <= sheetGrid.SheetCount(); ++sheet) {
            sheetGrid.SetSheet(sheet);
            sheetGrid.SetReDraw(false);
            // The copy runs from the bottom up, so each row is copied before it is overwritten;
            // the last row's old content is dropped, and row 0 (headers) is never touched.
            for (int r = sheetGrid.MaxRows(); r >= 2; --r) {
                for (int c = 1; c <= sheetGrid.MaxCols(); ++c) {
                    sheetGrid.SetText(c, r, sheetGrid.Text(c, r - 1));
                    sheetGrid.SetForeColor(c, r, sheetGrid.ForeColor(c, r - 1));
                    sheetGrid.SetBackColor(c, r, sheetGrid.BackColor(c, r - 1));
                }
            }
            // Every station gets the same restart row; nbStations() is read again on each pass.
            for (int16_t n = 1; n <= nbStations(); ++n) {
                int32_t c1, c2, c3;
                DetermineNoColAffichage(n, c1, c2, c3);
                sheetGrid.SetText(c1, 1, hour);
                sheetGrid.SetBackColor(c1, 1, kBlack);
                sheetGrid.SetForeColor(c1, 1, kWhite);
                sheetGrid.SetText(c2, 1, labelText);
                // Only the background is set here, so c2's text colour stays what the shift left
                // in row 1.
                sheetGrid.SetBackColor(c2, 1, kRed);
                sheetGrid.SetText(c3, 1, horodatage);
                sheetGrid.SetBackColor(c3, 1, kBlack);
                sheetGrid.SetForeColor(c3, 1, kWhite);
            }
            sheetGrid.SetReDraw(true);
        }
    });
}

// The folder ends in a backslash so that file names can be appended directly.
std::string globalWorkbookFolder() { return PbSDossierApplication + "Local\\AL3_Relaytone\\"; }
std::string globalWorkbookFile() { return globalWorkbookFolder() + "Global.xls"; }

bool importGlobalWorkbook() {
    // Without a grid or without a file there is nothing to lose, so exports start allowed.
    bool imported = false, replaceable = true;
    const std::string caller = "Frm_Main:Form_Load";
    const std::string fichier = globalWorkbookFile();
    const std::string journal = globalWorkbookFolder() + "Global_Import.log";
    if (fpSpreadGlobal && Lib_Systeme::File_Exist(fichier, caller)) {
        // The file may be replaced once the grid holds it or a copy of it was kept.
        replaceable = false;
        engine::Trap(caller, [&] {
            platform::forms::Spread& sheetGrid = *fpSpreadGlobal;
            std::vector<std::string> sheets;
            int16_t sheetCount = 0, book = 0;
            int notTakenUp = 0;
            // Each step must succeed in turn (IsExcelFile must return exactly 1); a failure at any
            // step sets the file aside and leaves imported false.
            if (sheetGrid.IsExcelFile(fichier, journal) != 1 ||
                !sheetGrid.GetExcelSheetList(fichier, sheets, sheetCount, journal, book, true) ||
                !sheetGrid.ImportExcelSheet(book, 0, 3 * nbStations(), kSpreadsheetRows, journal,
                                            notTakenUp)) {
                replaceable = setAside(fichier,
                                       "Workbook not imported: " + fichier + " |Reason: " +
                                           platform::logtext::visible(sheetGrid.ExcelRefusal()),
                                       caller);
                return;
            }
            // Short-circuit: setAside runs only when some cells were left out.
            replaceable = notTakenUp == 0 ||
                          setAside(fichier,
                                   "Workbook imported in part: " + fichier + " |Not held by the grid: " +
                                       std::to_string(notTakenUp) + " (Global_Import.log)",
                                   caller);
            // Back to one sheet; rebuilding with init reapplies the headers, hidden columns and
            // the c1/c3 colours over the imported cells.
            sheetGrid.SetSheetCount(1);
            for (int sheet = 1; sheet <= sheetGrid.SheetCount(); ++sheet) {
                sheetGrid.SetSheet(sheet);
                formatSheet(sheetGrid);
                InitGeneralTableurGlobal(true, false);
            }
            sheetGrid.SetSheet(1);
            // The grid's share of laying out the tab: its widths.
            InitGeneralTableurGlobal(false, true);
            imported = true;
        });
        // Runs after the trap, however the import ended.
        logReportRefusal(*fpSpreadGlobal, caller);
    }
    // Gates every export of the run.
    PbBClasseurGlobalLu = replaceable;
    return imported;
}

bool exportGlobalWorkbook(const std::string& workbook, const std::string& sheetName,
                          const std::string& logFile, int32_t flags) {
    // Until the import has run, success is reported without writing, so the file on disk stays as
    // it is.
    if (!PbBClasseurGlobalLu) return true;
    if (!fpSpreadGlobal) return false;
    const bool exported = fpSpreadGlobal->ExportToExcel(workbook, sheetName, logFile, flags);
    logReportRefusal(*fpSpreadGlobal, kModule + ":exportGlobalWorkbook");
    return exported;
}

void exportGlobalWorkbookLater(const std::string& workbook, const std::string& sheetName,
                               const std::string& logFile) {
    if (!PbBClasseurGlobalLu || !fpSpreadGlobal) return;
    fpSpreadGlobal->ExportToExcelLater(
        workbook, sheetName, logFile, [](const platform::forms::ExportOutcome& o) {
            if (!o.reportRefused.empty())
                logReportRefused(o.reportRefused, kModule + ":exportGlobalWorkbook");
        });
}

void exportGlobalWorkbookOnClose(const std::string& captionText) {
    const std::string fichier = globalWorkbookFile();
    const std::string exportLog = globalWorkbookFolder() + "Global_Export.log";
    // Only a failed export goes on to the log line and the box.
    if (exportGlobalWorkbook(fichier, "SheetName", exportLog, 0)) return;
    // The day's log keeps the failure also when nobody sees the box (a forced quit, a stop).
    const std::string reason = fpSpreadGlobal ? fpSpreadGlobal->ExcelRefusal() : "no grid";
    Lib_Public::TraceLog(-1, -1, -1,
                         "Err: Workbook not exported: " + fichier + " |Reason: " +
                             platform::logtext::visible(reason) + " |Sub: Frm_Main:Form_Unload");
    // The box is skipped under a forced restart; the log line above is still written.
    if (!PbBRelanceForcee)
        platform::dialogs::MsgBox("Impossible de créer le fichier:\r\n\r\n" + fichier,
                                  platform::dialogs::vbExclamation, captionText);
}

}  // namespace Lib_Tableur

void Frm_Main::TableurInitDemarrage(int16_t noBase, const std::string& labelText) {
    Lib_Tableur::TableurInitDemarrage(noBase, labelText);
}

// flags is ignored and true is always returned: the writing happens later, and only a refused
// report is logged.
bool Frm_Main::fpSpreadGlobal_ExportToExcel(const std::string& workbook, const std::string& sheetName,
                                            const std::string& logFile, int32_t /*flags*/) {
    Lib_Tableur::exportGlobalWorkbookLater(workbook, sheetName, logFile);
    return true;
}
