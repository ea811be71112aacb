// The about box: its texts, and the system-information program found through the registry.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <QTest>

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "shell/FrmAbout.h"
#include "shell/Frm_Main.h"
#include "tests/support/Programs.h"
#include "tests/support/TempSite.h"

namespace {

namespace reg = platform::registry;
const uint32_t kHklm = reg::HKEY_LOCAL_MACHINE;
const std::string kMsinfo = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const std::string kLocation = "SOFTWARE\\Microsoft\\Shared Tools Location";

class About : public support::SiteTest {
protected:
    // The stub programs copied in by installProgram are read back through stubStarts, which
    // started() and TearDown use; the variable is set before any of them runs.
    void SetUp() override {
        ::setenv("AL3_STUB_RECORD", "1", 1);
        // awaitBoxUnavailable expects the message box title to equal this caption, so the box
        // takes its title from the main form.
        mainForm.SetCaption("Aerolune: Relaytone - test");
    }
    void TearDown() override {
        // Kills every recorded start of the stub so that no MSINFO32 process outlives the test.
        for (const auto& start : support::stubStarts(programme())) ::kill(start.pid, SIGKILL);
    }
    void storeValue(const std::string& keyName, const std::string& nameText, uint32_t type,
                    const std::string& data) {
        ASSERT_EQ(reg::createKey(kHklm, keyName), 0);
        ASSERT_EQ(reg::setValue(kHklm, keyName, nameText, type, data), 0);
    }
    // The registry values below name the Windows path C:\Tools\MSINFO32.EXE; this is where that
    // path lands on the test drive.
    std::filesystem::path programme() const { return drive.host("C:\\Tools\\") / "MSINFO32.EXE"; }
    void installProgram() const {
        support::copyProgram(support::stubProgram(), programme().parent_path(), "MSINFO32.EXE");
    }
    // The start is polled for up to five seconds because the program comes up on its own and is
    // not waited for.
    bool started() const {
        return support::eventually([&] { return !support::stubStarts(programme()).empty(); },
                                   std::chrono::seconds(5));
    }
    // Exactly one box must have been asked since the last reset, with the text shown when no
    // system-information program can be started.
    void awaitBoxUnavailable() const {
        const auto messageBoxes = platform::dialogs::asked();
        ASSERT_EQ(messageBoxes.size(), 1u);
        EXPECT_EQ(messageBoxes[0].text, "Les informations système ne sont pas disponibles actuellement");
        EXPECT_EQ(messageBoxes[0].title, "Aerolune: Relaytone - test");
    }

    Frm_Main mainForm;
    FrmAbout about;
};

TEST_F(About, ShowsTheVersionAndANoticeEndingThisYear) {
    about.Load();
    const std::string version = about.lblVersion->Caption();
    // Only the endings are checked: the version caption ends in " - Pro" and the notice ends in
    // the year taken from the clock.
    EXPECT_EQ(version.substr(version.size() - 6), " - Pro");
    const std::string yearNumber = std::to_string(platform::fieldsOf(platform::clock::now()).year);
    const std::string notice = about.lblNotice->Caption();
    EXPECT_EQ(notice.substr(notice.size() - yearNumber.size()), yearNumber);
    EXPECT_EQ(about.cmdSysInfo->Caption(), "&Infos système...");
}

// Return and Escape close the box from wherever the focus is in it, as OK does; Return on the
// other button presses that one.
TEST_F(About, ReturnAndEscapeCloseTheBox) {
    // Only the last row keeps the box: Return with the focus on the other button presses that
    // button instead of closing.
    const struct {
        Qt::Key key;
        bool focusOnSysInfo;
        bool closes;
    } cases[] = {{Qt::Key_Return, false, true},
                 {Qt::Key_Enter, false, true},
                 {Qt::Key_Escape, false, true},
                 {Qt::Key_Escape, true, true},
                 {Qt::Key_Return, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.key)) + (c.focusOnSysInfo ? " on Infos système" : ""));
        // The box list is reset for each row so that awaitBoxUnavailable counts only that row's
        // box.
        platform::dialogs::reset();
        about.Show(platform::forms::vbModeless);
        QWidget* focused = c.focusOnSysInfo ? about.cmdSysInfo : about.cmdOK;
        focused->setFocus();
        QTest::keyClick(focused, c.key);
        EXPECT_EQ(about.Loaded(), !c.closes);
        if (!c.closes) awaitBoxUnavailable();  // the system information was asked for instead
        // Each row unloads the box so the next row shows a fresh one.
        about.Unload(platform::forms::vbFormCode);
    }
}

TEST_F(About, StartsTheProgramThatMsinfoPathNames) {
    installProgram();
    storeValue(kMsinfo, "PATH", reg::REG_SZ, "C:\\Tools\\MSINFO32.EXE");
    about.cmdSysInfo->click();
    EXPECT_TRUE(started());
    EXPECT_TRUE(platform::dialogs::asked().empty());
}

TEST_F(About, FallsBackToTheSharedToolsFolderWhenItHoldsTheProgram) {
    // Only the shared-tools folder is stored here; the first start fails because the folder is
    // still empty, and the second succeeds once the program is copied in.
    storeValue(kLocation, "MSINFO", reg::REG_SZ, "C:\\Tools");
    about.StartSysInfo();
    awaitBoxUnavailable();  // the folder lacks MSINFO32.EXE

    platform::dialogs::reset();
    installProgram();
    about.StartSysInfo();
    EXPECT_TRUE(started());
    EXPECT_TRUE(platform::dialogs::asked().empty());
}

TEST_F(About, APathThatIsNotATextCountsAsFoundButEmpty) {
    // A REG_EXPAND_SZ value is not read as text, so the path comes back empty and the program is
    // reported unavailable.
    storeValue(kMsinfo, "PATH", reg::REG_EXPAND_SZ, "%SystemRoot%\\msinfo32.exe");
    about.StartSysInfo();
    awaitBoxUnavailable();
}

TEST_F(About, NothingInTheRegistrySaysItIsNotAvailable) {
    about.StartSysInfo();
    awaitBoxUnavailable();
}

TEST_F(About, KeyValuesComeBackAsTextOrHexadecimal) {
    // The stored text holds 11 bytes including its terminating NUL; it is read back without it.
    storeValue("SOFTWARE\\Test", "Texte", reg::REG_SZ, std::string("C:\\Dossier\0", 11));
    // The DWORD bytes 2A 03 02 01 are little-endian, so they read back as 0x0102032A, written as
    // "&h0102032A".
    storeValue("SOFTWARE\\Test", "Nombre", reg::REG_DWORD, std::string("\x2A\x03\x02\x01", 4));
    std::string readBack = "ancien";
    EXPECT_TRUE(about.GetKeyValue(kHklm, "SOFTWARE\\Test", "Texte", readBack));
    EXPECT_EQ(readBack, "C:\\Dossier");
    EXPECT_TRUE(about.GetKeyValue(kHklm, "SOFTWARE\\Test", "Nombre", readBack));
    EXPECT_EQ(readBack, "&h0102032A");
    // A missing value returns false and also clears the output, which held "C:\Dossier" from the
    // read before.
    EXPECT_FALSE(about.GetKeyValue(kHklm, "SOFTWARE\\Test", "Absent", readBack));
    EXPECT_EQ(readBack, "");
}

}  // namespace
