// The main window's global grid: its layout per station, the restart rows and the workbook that
// carries them from one run to the next.
#include <fstream>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QTableWidget>

#include "engine/Frm_MainBis.h"
#include "foundation/ErrorReporter.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/LogBuffers.h"
#include "foundation/RunState.h"
#include "foundation/Site.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/forms/Spread.h"
#include "shell/Frm_Main.h"
#include "shell/Lib_Tableur.h"
#include "tests/platform/xls/OtherSpreadsheets.h"
#include "tests/platform/xls/XlrdReader.h"
#include "tests/support/TempSite.h"
#include "tests/support/WindowsFiles.h"

namespace {

using platform::forms::Spread;
// Colour values as the grid and the reread workbook report them; kRed is 255 in the lowest byte,
// the value the restart rows' text cells take.
constexpr int32_t kBlack = 0, kWhite = 0xFFFFFF, kRed = 255;

// Each test gets a fresh main window whose global grid Lib_Tableur writes to (the first test
// checks the two pointers agree), a program folder with the workbook's local folder already made,
// three stations and a stopped clock, so restart rows and dated copy names come out the same on
// every run.
class Tableur : public support::SiteTest {
protected:
    Tableur() {
        PbSDossierApplication = "C:\\Prog\\";
        std::filesystem::create_directories(drive.host("C:\\Prog\\Local\\AL3_Relaytone"));
        stations({"Radio Nord", "Radio Sud", "Radio Est"});
        // The manual clock makes the restart rows read 04:08:15 and the dated copies take the name
        // 20261210_040815 until a test advances it.
        platform::clock::setManual(platform::timeOf({2026, 12, 10, 4, 4, 8, 15, 0}), 0);
    }
    // Sets the count, then the labels of base 0 in order; labels past a smaller new count are not
    // cleared, only the count drops, and an empty list leaves no station.
    void stations(const std::vector<std::string>& labels) {
        PbINbStations = int16_t(labels.size());
        for (size_t i = 0; i < labels.size(); ++i) PbTBases[0].Stations[i].Lib = labels[i];
    }
    // The start-up's part: build, import, the two restart rows.
    void startup(const std::string& labelText = "Début Redémarrage") {
        // The grid must exist before the import fills it, and the import comes before the new
        // restart row so that row lands on top of the rows carried from the last run.
        Lib_Tableur::InitGeneralTableur(true, true);
        Lib_Tableur::importGlobalWorkbook();
        Lib_Tableur::TableurInitDemarrage(0, labelText);
    }
    // The workbook's Windows path mapped onto the test drive, for reading and writing its bytes
    // directly.
    std::filesystem::path book() const { return drive.host(Lib_Tableur::globalWorkbookFile()); }
    // True when any line of the early log buffer contains the text, so a test can match a line by
    // its fixed part alone.
    static bool logged(const std::string& line) {
        for (const std::string& l : logbuffers::earlyBuffer())
            if (l.find(line) != std::string::npos) return true;
        return false;
    }
    // Exports the grid to the usual workbook under the sheet name "SheetName", with its report
    // beside it; the result is the call's success, which stays true even when the file is left
    // alone on purpose (see the unreadable-workbook test).
    bool exporter() {
        return Lib_Tableur::exportGlobalWorkbook(Lib_Tableur::globalWorkbookFile(), "SheetName",
                                                 Lib_Tableur::globalWorkbookFolder() + "Global_Export.log",
                                                 0);
    }

    // Declared before sheetGrid: members are built in declaration order, so the reference binds to
    // the grid of a window that already exists; swapping the two would bind it to an unbuilt
    // window.
    Frm_Main win;
    Spread& sheetGrid = *win.fpSpreadGlobal;
};

// Three stations give 9 columns; column c belongs to station (c - 1) / 3, so columns 4 to 6 sit
// under "Radio Sud", and every third column (c % 3 == 0) is hidden.
TEST_F(Tableur, ThreeColumnsPerStationUnderItsLabelTheThirdHidden) {
    ASSERT_EQ(Lib_Tableur::fpSpreadGlobal, &sheetGrid);
    Lib_Tableur::InitGeneralTableur(true, true);
    ASSERT_EQ(sheetGrid.MaxCols(), 9);
    ASSERT_EQ(sheetGrid.MaxRows(), 50);
    const char* labels[] = {"Radio Nord", "Radio Sud", "Radio Est"};
    for (int c = 1; c <= 9; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(sheetGrid.Text(c, 0), labels[(c - 1) / 3]);
        EXPECT_EQ(sheetGrid.ColHidden(c), c % 3 == 0);
        // The time column (c % 3 == 1) and the hidden one are black with white text; only the
        // middle text column keeps the system colours. Reading the back colour on row 50 shows
        // even empty rows are coloured.
        const bool dark = c % 3 != 2;
        EXPECT_EQ(sheetGrid.BackColor(c, 50), dark ? kBlack : platform::forms::kSysWindowBackground);
        EXPECT_EQ(sheetGrid.ForeColor(c, 1), dark ? kWhite : platform::forms::kSysWindowText);
    }
    EXPECT_TRUE(sheetGrid.ColHidden(0));
    EXPECT_DOUBLE_EQ(sheetGrid.RowHeight(50), 10.5);
}

TEST_F(Tableur, EverySheetTakesTheEnginesPictureAsItsPointer) {
    Lib_Tableur::InitGeneralTableur(true, true);
    EXPECT_TRUE(sheetGrid.CursorPicture().isNull());  // no engine window yet: the usual pointer
    // Creating the engine window gives the next build a picture to take as the grid's pointer.
    Frm_MainBis::get();
    Lib_Tableur::InitGeneralTableur(true, true);
    const QImage expectedText = Frm_MainBis::get().ImageDragAndDrop.toImage();
    ASSERT_FALSE(expectedText.isNull());
    EXPECT_EQ(sheetGrid.CursorPicture().toImage(), expectedText);
    // Rebuilt around an imported workbook, the sheet keeps it.
    ASSERT_TRUE(exporter());
    Lib_Tableur::importGlobalWorkbook();
    EXPECT_EQ(sheetGrid.CursorPicture().toImage(), expectedText);
}

// At 15 twips per pixel, 400 pixels are 6000 twips; after the 540 kept aside, 5460 are split
// between three stations, each losing the 6 units of its time column. 36 pixels are exactly 540
// twips, and 20 pixels would give a negative width, held at 0.
TEST_F(Tableur, WidthsShareTheGridBetweenStationsAndNeverGoNegative) {
    Lib_Tableur::InitGeneralTableur(true, false);
    struct Case {
        int pixels;
        double textValue;  // the second column of each station
    } cases[] = {
        {400, (400 * 15 - 540) / sheetGrid.TwipsPerColumnUnit() / 3 - 6},
        {36, 0.0},  // 540 twips: nothing left
        {20, 0.0},  // narrower still: held at 0, not -6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        sheetGrid.resize(c.pixels, 300);
        // Recomputes the widths from the grid's current size, so each case sees its own.
        Lib_Tableur::InitGeneralTableurGlobal(false, true);
        for (int n = 0; n < 3; ++n) {
            // The time column keeps 6 units and the hidden column 0 whatever the size; only the
            // text column shrinks.
            EXPECT_DOUBLE_EQ(sheetGrid.ColWidth(3 * n + 1), 6.0);
            EXPECT_DOUBLE_EQ(sheetGrid.ColWidth(3 * n + 2), c.textValue);
            EXPECT_DOUBLE_EQ(sheetGrid.ColWidth(3 * n + 3), 0.0);
        }
    }
}

TEST_F(Tableur, TheTimeColumnShowsTheWholeTimeAtTheDesktopsFontAndTheStationsStillFit) {
    win.QWidget::show();  // the window alone, without its start-up
    win.resize(1200, 600);
    startup();
    // Lets the window lay out its grid, so the width read next is the shown one.
    QCoreApplication::processEvents();
    const int gridWidth = sheetGrid.width();
    // Recomputed once the grid has its real width.
    Lib_Tableur::InitGeneralTableurGlobal(false, true);
    ASSERT_EQ(sheetGrid.Text(1, 1), "04:08:15");
    // The spread shows a QTableWidget whose columns count from 0, so spread column 3n + 1 is table
    // column 3n, the time column of station n.
    auto* table = qobject_cast<QTableWidget*>(sheetGrid.currentWidget());
    ASSERT_NE(table, nullptr);
    int widthValue = 0;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // What the cell needs to show its text whole, as the view itself measures it.
        const int need = static_cast<QAbstractItemView*>(table)->sizeHintForColumn(3 * n);
        EXPECT_GT(need, 0);
        EXPECT_GE(table->columnWidth(3 * n), need);
        // The time column still counts 6 units while its pixels fit the whole time: the unit
        // itself widened with the font.
        EXPECT_DOUBLE_EQ(sheetGrid.ColWidth(3 * n + 1), 6.0);
        for (int c = 3 * n; c < 3 * n + 3; ++c)
            widthValue += table->isColumnHidden(c) ? 0 : table->columnWidth(c);
    }
    // The wider unit is the text columns' too: the three stations still share the grid's width.
    EXPECT_LE(widthValue, gridWidth - 540 / 15 + 3);
    EXPECT_GE(widthValue, gridWidth - 540 / 15 - 3);
}

// Each of a station's headers holds its label; the narrow time column's shows the label's
// beginning and an ellipsis ("Radi…"), never a clip of its middle ("adio Nor"): what it draws is
// what it draws for some beginning of the label followed by an ellipsis.
TEST_F(Tableur, TheNarrowTimeColumnsHeaderShowsTheBeginningOfTheStationsLabel) {
    win.QWidget::show();
    win.resize(1200, 600);
    startup();
    Lib_Tableur::InitGeneralTableurGlobal(false, true);
    auto* table = qobject_cast<QTableWidget*>(sheetGrid.currentWidget());
    ASSERT_NE(table, nullptr);
    QHeaderView* header = table->horizontalHeader();
    // Grabs just the pixels of one header section, so two texts can be compared by what the header
    // draws.
    const auto drawn = [&](int column) {
        const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                            header->height());
        return header->grab(section).toImage();
    };
    QTableWidgetItem* item = table->horizontalHeaderItem(0);
    ASSERT_NE(item, nullptr);
    const QString label = item->text();
    ASSERT_EQ(label, "Radio Nord");
    // The section is narrower than the label's full advance, so the header has to shorten it.
    ASSERT_LT(header->sectionSize(0), header->fontMetrics().horizontalAdvance(label));
    const QImage shown = drawn(0);
    QString match;
    // Tries "R…", "Ra…" and so on up to one character short of the label, stopping at the first
    // that draws the same pixels as the real label.
    for (int n = 1; n < label.size() && match.isEmpty(); ++n) {
        const QString beginning = label.left(n) + QChar(0x2026);
        item->setText(beginning);
        if (drawn(0) == shown) match = beginning;
    }
    // Puts the label back before the checks that read it.
    item->setText(label);
    EXPECT_FALSE(match.isEmpty());
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), label);  // the text column's header holds it whole
    EXPECT_EQ(sheetGrid.Text(1, 0), "Radio Nord");
}

// With no station the grid has no columns but keeps its 50 rows, and the start-up's restart row
// has no cell to go in.
TEST_F(Tableur, WithoutStationsTheGridHasNoColumnsAndTheRowsWriteNothing) {
    stations({});
    startup();
    Lib_Tableur::InitGeneralTableurGlobal(false, true);
    EXPECT_EQ(sheetGrid.MaxCols(), 0);
    EXPECT_EQ(sheetGrid.MaxRows(), 50);
}

TEST_F(Tableur, RestartRowsPushTheOlderOnesDownAndTheOldestOff) {
    Lib_Tableur::InitGeneralTableur(true, true);
    Lib_Tableur::TableurInitDemarrage(0, "Début Redémarrage");
    // c runs 1, 4, 7: each station's time column, then c + 1 its text, then c + 2 its hidden full
    // date and time.
    for (int c = 1; c <= 9; c += 3) {
        EXPECT_EQ(sheetGrid.Text(c, 1), "04:08:15");
        EXPECT_EQ(sheetGrid.BackColor(c, 1), kBlack);
        EXPECT_EQ(sheetGrid.ForeColor(c, 1), kWhite);
        EXPECT_EQ(sheetGrid.Text(c + 1, 1), "Début Redémarrage");
        EXPECT_EQ(sheetGrid.BackColor(c + 1, 1), kRed);
        EXPECT_EQ(sheetGrid.Text(c + 2, 1), "2026-12-10 04:08:15");
    }
    // 59 more rows make 60; the newest is on row 1, so row r holds L(60 - r): L59 on row 1, L10 on
    // row 50, while L1 to L9 and the first row fall off.
    for (int i = 1; i < 60; ++i) Lib_Tableur::TableurInitDemarrage(0, "L" + std::to_string(i));
    EXPECT_EQ(sheetGrid.Text(2, 1), "L59");
    EXPECT_EQ(sheetGrid.Text(5, 2), "L58");
    EXPECT_EQ(sheetGrid.Text(8, 50), "L10");  // 60 rows written, the last 50 kept
    // The colours move with the texts: the pushed row keeps its red text cell and its black time
    // cell.
    EXPECT_EQ(sheetGrid.BackColor(8, 50), kRed);
    EXPECT_EQ(sheetGrid.BackColor(7, 50), kBlack);
}

TEST_F(Tableur, TheWorkbookCarriesTheRowsIntoTheNextRunRebuiltForTheCurrentSite) {
    startup("Début Redémarrage");
    Lib_Tableur::TableurInitDemarrage(0, "Fin Redémarrage");
    ASSERT_TRUE(exporter());

    platform::xls::Sheet vu;
    std::string errorText;
    ASSERT_TRUE(gridtest::readWithXlrd(book(), vu, errorText)) << errorText;
    EXPECT_EQ(vu.name, "SheetName");
    // Cells are keyed {row, column} from 0: {0, 7} is row 1 of spread column 8, the third
    // station's text column, holding the newest row.
    EXPECT_EQ(vu.cells.at({0, 7}).text, "Fin Redémarrage");
    EXPECT_EQ(vu.cells.at({1, 7}).backColour, kRed);
    EXPECT_EQ(vu.cells.at({49, 0}).backColour, kBlack);  // the empty rows keep their colours

    // The next run serves two stations under new names.
    stations({"Nord FM", "Sud FM"});
    // A second window for the next run; its grid is the one rebuilt and filled below.
    Frm_Main following;
    Spread& fresh = *following.fpSpreadGlobal;
    Lib_Tableur::InitGeneralTableur(true, true);
    ASSERT_TRUE(Lib_Tableur::importGlobalWorkbook());
    // Two stations now give 6 columns; the carried rows are laid out again under the new labels,
    // not by the old column count.
    EXPECT_EQ(fresh.MaxCols(), 6);
    EXPECT_EQ(fresh.MaxRows(), 50);
    EXPECT_EQ(fresh.Text(1, 0), "Nord FM");
    EXPECT_EQ(fresh.Text(6, 0), "Sud FM");
    EXPECT_TRUE(fresh.ColHidden(6));
    EXPECT_EQ(fresh.Text(2, 1), "Fin Redémarrage");
    EXPECT_EQ(fresh.Text(5, 2), "Début Redémarrage");
    EXPECT_EQ(fresh.BackColor(5, 2), kRed);
    EXPECT_EQ(fresh.Text(6, 2), "2026-12-10 04:08:15");
    // A new row goes on top and pushes the imported ones down one row each.
    Lib_Tableur::TableurInitDemarrage(0, "Début Redémarrage");
    EXPECT_EQ(fresh.Text(2, 2), "Fin Redémarrage");
    EXPECT_EQ(fresh.Text(2, 3), "Début Redémarrage");
}

// The import and export reports lie in the program's folder: links put in their places are not
// written through, the workbook still comes and goes, and each refusal is one line.
TEST_F(Tableur, ReportsSwappedForLinksAreRefusedAndTheWorkbookStillComesAndGoes) {
    startup();
    ASSERT_TRUE(exporter());
    // A file outside the workbook folder that the links point at; its bytes must come out
    // unchanged.
    const std::filesystem::path victim = drive.root() / "root-script.sh";
    std::ofstream(victim) << "#!/bin/sh\n";
    // Each report's place is emptied and a symbolic link to that file put there.
    for (const char* report : {"Global_Import.log", "Global_Export.log"}) {
        const std::filesystem::path place = book().parent_path() / report;
        std::filesystem::remove(place);
        std::filesystem::create_symlink(victim, place);
    }
    // Cleared so that only this run's lines count below.
    logbuffers::earlyBuffer().clear();
    Frm_Main following;
    Lib_Tableur::InitGeneralTableur(true, true);
    EXPECT_TRUE(Lib_Tableur::importGlobalWorkbook());
    EXPECT_TRUE(exporter());
    EXPECT_EQ(support::readBytes(victim), "#!/bin/sh\n");
    for (const char* report : {"Global_Import.log", "Global_Export.log"}) {
        EXPECT_TRUE(
            logged("Err: Workbook report not written: a symbolic link in its place: "
                   "C:\\Prog\\Local\\AL3_Relaytone\\" +
                   std::string(report)))
            << report;
    }
    // Counts every refusal line, to show each refusal is logged once.
    const auto refusals = [] {
        size_t lines = 0;
        for (const std::string& l : logbuffers::earlyBuffer())
            lines += l.find("Workbook report not written") != std::string::npos;
        return lines;
    };
    // One refusal per report: the import's and the export's.
    EXPECT_EQ(refusals(), 2u);

    // The error report's export, written off this thread, says so once its end comes back.
    Lib_Public::ReportError(53, "File not found", "Frm_Main:Form_Load");
    // Waits for the export the error report started off this thread; the assertion fails if it
    // does not end in time.
    ASSERT_TRUE(platform::forms::waitExports(10000));
    // The refusal is logged when the export's end is handled on this thread, so the pending events
    // run first.
    QCoreApplication::processEvents();
    EXPECT_EQ(refusals(), 3u);
    EXPECT_EQ(support::readBytes(victim), "#!/bin/sh\n");
}

TEST_F(Tableur, AnErrorReportBeforeTheImportLeavesTheWorkbookAlone) {
    startup();
    ASSERT_TRUE(exporter());
    const std::string avant = support::readBytes(book());

    // The next run reports an error while its grid is still empty (before its import step).
    Lib_Tableur::PbBClasseurGlobalLu = false;
    Frm_Main following;
    Lib_Tableur::InitGeneralTableur(true, true);
    // An error report at this point must not save the still empty grid over the last run's
    // workbook.
    Lib_Public::ReportError(53, "File not found", "Frm_Main:InitGeneral");
    EXPECT_TRUE(support::readBytes(book()) == avant);

    ASSERT_TRUE(Lib_Tableur::importGlobalWorkbook());
    EXPECT_EQ(following.fpSpreadGlobal->Text(2, 1), "Début Redémarrage");
    Lib_Tableur::TableurInitDemarrage(0, "Fin Redémarrage");
    Lib_Public::ReportError(53, "File not found", "Frm_Main:Form_Load");  // now it saves the grid
    ASSERT_TRUE(platform::forms::waitExports(10000));
    std::vector<platform::xls::Sheet> reread;
    ASSERT_TRUE(platform::xls::readWorkbook(book(), reread).ok());
    // Row 1 of the first station's text column (spread column 2) holds the newest row.
    EXPECT_EQ(reread.at(0).cells.at({0, 1}).text, "Fin Redémarrage");
}

TEST_F(Tableur, ADamagedWorkbookIsKeptUnderItsDateBeforeTheNextExportReplacesIt) {
    startup();
    ASSERT_TRUE(exporter());
    std::string cut = support::readBytes(book());
    // Cut to half its size, the file no longer reads as a workbook.
    cut.resize(cut.size() / 2);
    {
        std::ofstream out(book(), std::ios::binary | std::ios::trunc);
        out << cut;
    }
    // A file already under the dated name makes the kept copy take the "_2" suffix instead.
    const std::string copyPath = "C:\\Prog\\Local\\AL3_Relaytone\\Global_20261210_040815.xls";
    std::ofstream(drive.host(copyPath)) << "an older copy";  // never overwritten
    const std::string secondCopy = "C:\\Prog\\Local\\AL3_Relaytone\\Global_20261210_040815_2.xls";

    Lib_Tableur::PbBClasseurGlobalLu = false;
    Frm_Main following;
    logbuffers::earlyBuffer().clear();
    Lib_Tableur::InitGeneralTableur(true, true);
    // The import fails; the damaged bytes are kept under the second name and the older copy is
    // left as it was.
    EXPECT_FALSE(Lib_Tableur::importGlobalWorkbook());
    EXPECT_TRUE(support::readBytes(drive.host(secondCopy)) == cut);
    EXPECT_EQ(support::readBytes(drive.host(copyPath)), "an older copy");
    EXPECT_TRUE(
        logged("Warning: Workbook not imported: C:\\Prog\\Local\\AL3_Relaytone\\Global.xls |Reason: "
               "compound file truncated (allocation table) |Kept as: " +
               secondCopy + " |Sub: Frm_Main:Form_Load"));
    // Nothing was imported, yet the grid still has its 9 columns.
    EXPECT_EQ(following.fpSpreadGlobal->Text(2, 1), "");  // the empty layout
    EXPECT_EQ(following.fpSpreadGlobal->MaxCols(), 9);

    Lib_Tableur::TableurInitDemarrage(0, "Début Redémarrage");
    // The next export replaces the damaged file; the kept copy stays.
    ASSERT_TRUE(exporter());
    std::vector<platform::xls::Sheet> reread;
    ASSERT_TRUE(platform::xls::readWorkbook(book(), reread).ok());
    EXPECT_EQ(reread.at(0).cells.at({0, 1}).text, "Début Redémarrage");
    EXPECT_TRUE(support::readBytes(drive.host(secondCopy)) == cut);
}

TEST_F(Tableur, AnUnreadableWorkbookThatCannotBeCopiedIsNotReplacedThisRun) {
    // A file too short to be a compound file, so it cannot be read as a workbook.
    std::ofstream(book(), std::ios::binary) << "Relaytone\r\nDébut Redémarrage\r\n";
    const std::string avant = support::readBytes(book());
    Lib_Tableur::InitGeneralTableur(true, true);
    logbuffers::earlyBuffer().clear();
    // The next file operation fails as if the disk were full, so no copy can be made.
    Lib_Systeme::seams::failNextFileOperation(ENOSPC);
    EXPECT_FALSE(Lib_Tableur::importGlobalWorkbook());
    EXPECT_TRUE(logged(
        "Err: Workbook not imported: C:\\Prog\\Local\\AL3_Relaytone\\Global.xls |Reason: file too "
        "short for a compound file header |No copy kept: not replaced this run |Sub: Frm_Main:Form_Load"));

    Lib_Tableur::TableurInitDemarrage(0, "Début Redémarrage");
    EXPECT_TRUE(exporter());  // nothing to report: the file is left as it was on purpose
    // An error report, then the close-time export: with no copy kept neither writes the file, and
    // the queued answer is never asked for.
    Lib_Public::ReportError(53, "File not found", "Frm_Main:Form_Load");
    platform::dialogs::queueAnswers({"ok"});
    Lib_Tableur::exportGlobalWorkbookOnClose("Aerolune: Relaytone");
    EXPECT_TRUE(platform::dialogs::asked().empty());
    EXPECT_EQ(support::readBytes(book()), avant);
    // Names starting "Global_2" are the dated copies; none may exist.
    for (const auto& entry : std::filesystem::directory_iterator(book().parent_path()))
        EXPECT_EQ(entry.path().filename().string().rfind("Global_2", 0), std::string::npos) << entry.path();
}

TEST_F(Tableur, AnEmptyWorkbookNeedsNoCopyAndTheNextExportReplacesIt) {
    // Creates the workbook or truncates it to zero bytes.
    std::ofstream(book(), std::ios::binary | std::ios::trunc).flush();
    Lib_Tableur::InitGeneralTableur(true, true);
    logbuffers::earlyBuffer().clear();
    // An empty file is not imported, and with nothing to keep no copy is made; the import report
    // still names the reason.
    EXPECT_FALSE(Lib_Tableur::importGlobalWorkbook());
    EXPECT_TRUE(
        logged("Warning: Workbook not imported: C:\\Prog\\Local\\AL3_Relaytone\\Global.xls |Reason: "
               "empty file |Empty file: no copy needed |Sub: Frm_Main:Form_Load"));
    EXPECT_NE(support::readWindowsFile(drive.host("C:\\Prog\\Local\\AL3_Relaytone\\Global_Import.log"))
                  .find("Import C:\\Prog\\Local\\AL3_Relaytone\\Global.xls: empty file"),
              std::string::npos);

    Lib_Tableur::TableurInitDemarrage(0, "Début Redémarrage");
    ASSERT_TRUE(exporter());
    std::vector<platform::xls::Sheet> reread;
    ASSERT_TRUE(platform::xls::readWorkbook(book(), reread).ok());
    EXPECT_EQ(reread.at(0).cells.at({0, 1}).text, "Début Redémarrage");
    for (const auto& entry : std::filesystem::directory_iterator(book().parent_path()))
        EXPECT_EQ(entry.path().filename().string().rfind("Global_2", 0), std::string::npos) << entry.path();
}

// Another spreadsheet's workbook: its figures come in as their texts, what the grid of one
// station cannot hold is listed, and the file is kept aside before the export replaces it.
TEST_F(Tableur, AForeignWorkbookIsImportedAsShownListedAndKeptAsideOnce) {
    std::string errorText;
    // Writes a workbook of figures with a writer other than this program.
    ASSERT_TRUE(gridtest::writeFiguresWithXlwt(book(), errorText)) << errorText;
    const std::string avant = support::readBytes(book());
    // One station gives only 3 columns, so cells from column D on, and the second sheet, are
    // listed rather than imported.
    stations({"Radio Nord"});
    Lib_Tableur::InitGeneralTableur(true, true);
    logbuffers::earlyBuffer().clear();
    ASSERT_TRUE(Lib_Tableur::importGlobalWorkbook());
    EXPECT_EQ(sheetGrid.MaxCols(), 3);
    EXPECT_EQ(sheetGrid.Text(1, 1), "marker-text");
    EXPECT_EQ(sheetGrid.Text(2, 1), "4217");
    EXPECT_EQ(sheetGrid.Text(3, 1), "3.25");
    EXPECT_EQ(sheetGrid.Text(2, 2), "0.1");
    // Numbers arrive as their shown texts: 0.1 as "0.1", a large one in exponent form.
    EXPECT_EQ(sheetGrid.Text(3, 2), "1E+20");

    const std::string copyPath = "C:\\Prog\\Local\\AL3_Relaytone\\Global_20261210_040815.xls";
    EXPECT_TRUE(support::readBytes(drive.host(copyPath)) == avant);
    // The log line gives the count of cells left out, 12 here, and points to the import report for
    // each of them.
    EXPECT_TRUE(
        logged("Warning: Workbook imported in part: C:\\Prog\\Local\\AL3_Relaytone\\Global.xls |Not "
               "held by the grid: 12 (Global_Import.log) |Kept as: " +
               copyPath + " |Sub: Frm_Main:Form_Load"));
    const std::string listBox =
        support::readWindowsFile(drive.host("C:\\Prog\\Local\\AL3_Relaytone\\Global_Import.log"));
    for (const char* lineText :
         {"Sheet 2 \"Notes\" not imported: 1 cells",
          "D1 outside the grid (3 columns, 50 rows), not imported: ",
          "F1 outside the grid (3 columns, 50 rows), not imported: #DIV/0!",
          "E2 outside the grid (3 columns, 50 rows), not imported: TRUE",
          "A2 formula, imported as its result: ", "C1 number, imported as its text: 3.25"})
        EXPECT_NE(listBox.find(lineText), std::string::npos) << lineText << "\n" << listBox;

    Lib_Tableur::TableurInitDemarrage(0, "Début Redémarrage");
    ASSERT_TRUE(exporter());
    std::vector<platform::xls::Sheet> reread;
    ASSERT_TRUE(platform::xls::readWorkbook(book(), reread).ok());
    EXPECT_EQ(reread.at(0).cells.at({1, 1}).text, "4217");
    // The export writes each cell as text, so the next import finds nothing foreign to keep a copy
    // for.
    EXPECT_EQ(reread.at(0).cells.at({1, 1}).origin, platform::xls::Origin::Text);

    // Written by this program, it holds only texts now: the next run keeps no other copy.
    platform::clock::advance(std::chrono::seconds(5));
    Frm_Main following;
    Lib_Tableur::InitGeneralTableur(true, true);
    logbuffers::earlyBuffer().clear();
    ASSERT_TRUE(Lib_Tableur::importGlobalWorkbook());
    EXPECT_EQ(following.fpSpreadGlobal->Text(2, 2), "4217");
    EXPECT_FALSE(logged("Workbook imported in part"));
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(book().parent_path()))
        copies += entry.path().filename().string().rfind("Global_2", 0) == 0;
    EXPECT_EQ(copies, 1);
}

TEST_F(Tableur, AFailedExportAtShutDownSaysSoUnlessTheQuitIsForced) {
    startup();
    // Without the Local folder the workbook cannot be created.
    std::filesystem::remove_all(drive.host("C:\\Prog\\Local"));
    // The answer to the one message expected.
    platform::dialogs::queueAnswers({"ok"});
    Lib_Tableur::exportGlobalWorkbookOnClose("Aerolune: Relaytone");
    // Exactly one message, titled as passed in and naming the path it could not create.
    ASSERT_EQ(platform::dialogs::asked().size(), 1u);
    EXPECT_EQ(platform::dialogs::asked()[0].text,
              "Impossible de créer le fichier:\r\n\r\nC:\\Prog\\Local\\AL3_Relaytone\\Global.xls");
    EXPECT_EQ(platform::dialogs::asked()[0].title, "Aerolune: Relaytone");

    // A forced quit shows no message, so the count stays at one.
    PbBRelanceForcee = true;
    Lib_Tableur::exportGlobalWorkbookOnClose("Aerolune: Relaytone");
    EXPECT_EQ(platform::dialogs::asked().size(), 1u);
    // The day's log has the failure both times, the forced quit's included.
    const std::string line =
        "Err: Workbook not exported: C:\\Prog\\Local\\AL3_Relaytone\\Global.xls |Reason: ";
    std::vector<std::string> lines;
    for (const std::string& l : logbuffers::earlyBuffer())
        if (l.find(line) != std::string::npos) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& l : lines) {
        // Longer than the fixed start and the sub's tag together, so the reason text after
        // "Reason: " is not empty.
        EXPECT_GT(l.size(), l.find(line) + line.size() + std::string(" |Sub: Frm_Main:Form_Unload").size())
            << l;
        EXPECT_TRUE(l.ends_with(" |Sub: Frm_Main:Form_Unload")) << l;
    }
}

}  // namespace
