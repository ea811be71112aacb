// The runner's window driven in-process: the poll, the run between its boxes, the quit question.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include <unistd.h>

#include <QCoreApplication>
#include <QScrollBar>

#include "batchrunner/Frm_Main_RLT_API.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/WinPath.h"
#include "platform/process/Process.h"
#include "tests/support/Programs.h"
#include "tests/support/TempSite.h"
#include "tests/support/WindowsFiles.h"

namespace dlg = platform::dialogs;
namespace proc = platform::process;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RunnerWindow : public support::SiteTest {
protected:
    void SetUp() override {
        dropFolder = drive.root() / "Vantremo" / "Aerolune" / "RLT";
        platform::clock::setManual(platform::clock::now(), 1000000);
    }

    // Two polls with the files left alone for the quiet time between them: what is steady queues.
    void pollSteady() {
        // The first poll records each file as it finds it, and the second, one quiet time later on
        // the manual clock, queues only the files still in that state.
        form.TimerMain_Timer();
        platform::clock::advance(BatchFolder::kQuietTime);
        form.TimerMain_Timer();
    }

    // A batch file that appends a line to its marker, with the CRLF its Windows writer gives it.
    fs::path drop(const std::string& name) {
        // Each run of the batch appends one line to this marker, so the marker's line count tells
        // how many times that file ran.
        const fs::path marker = drive.root() / (name + ".ran");
        support::writeWindowsFile(dropFolder / name, "echo ran >> '" + marker.string() + "'\n");
        return marker;
    }
    // The text of every dialog box raised so far, in the order they were asked.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& a : dlg::asked()) out.push_back(a.text);
        return out;
    }
    // Entries of ListeBatch as the window holds them, which are Windows paths under C: rather than
    // host paths.
    std::vector<std::string> queued() {
        std::vector<std::string> out;
        for (int i = 0; i < form.ListeBatch->ListCount(); ++i) out.push_back(form.ListeBatch->List(i));
        return out;
    }

    fs::path dropFolder;
    Frm_Main_RLT_API form;
};

// Checks the hand-over between the timers: the poll runs on TimerMain while nothing is queued, and
// once something is queued TimerMain stops and TimerBis starts.
TEST_F(RunnerWindow, PollQueuesOnlyMatchingNormalFilesAndHandsOver) {
    form.Load();
    form.TimerMain_Timer();
    EXPECT_EQ(form.ListeBatch->ListCount(), 0) << "no folder yet";
    EXPECT_TRUE(form.TimerMain->Enabled());
    EXPECT_FALSE(form.TimerBis->Enabled());

    drop("AL3_Relaytone_b.bat");
    drop("al3_relaytone_A.BAT");
    drop("Other.bat");
    drop("AL3_Relaytone_c.txt");
    drop("My AL3_Relaytone.bat");
    // A directory whose name fits the pattern is left out, because only normal files are queued.
    fs::create_directories(dropFolder / "AL3_Relaytone_dir.bat");
    pollSteady();
    // The order compares names without regard to case. In byte order, "AL3_Relaytone_b" would sort
    // before "al3_relaytone_A" because 'A' is below 'a'. Here the A file comes first. "My
    // AL3_Relaytone.bat" is left out, so the name must begin with the pattern.
    EXPECT_EQ(queued(), (std::vector<std::string>{"C:\\Vantremo\\Aerolune\\RLT\\al3_relaytone_A.BAT",
                                                  "C:\\Vantremo\\Aerolune\\RLT\\AL3_Relaytone_b.bat"}));
    EXPECT_FALSE(form.TimerMain->Enabled());
    EXPECT_TRUE(form.TimerBis->Enabled());
    // Polling raises no dialog box. Boxes only come from the run on TimerBis.
    EXPECT_TRUE(dlg::asked().empty());
}

// "AL3_Relaytone*.bat": the program's name, anything or nothing, then the batch extension.
TEST_F(RunnerWindow, ThePatternTakesTheProgramsNameFollowedByAnythingAndBat) {
    // The space case shows that anything may sit between the name and ".bat". The ".bat.txt" and
    // ".cmd" cases show that ".bat" must be the last extension.
    const struct {
        const char* name;
        bool queued;
    } cases[] = {
        {"AL3_Relaytone.bat", true}, {"AL3_Relaytone2.bat", true},     {"AL3_Relaytone_x.bat", true},
        {"AL3_RELAYTONE.BAT", true}, {"AL3_Relaytone .bat", true},     {"AL3_Relaytone.bat.bat", true},
        {"AL3_Relayton.bat", false}, {"AL3_Relaytone.bat.txt", false}, {"AL3_Relaytone.cmd", false},
        {"AL3_Relaytonebat", false}, {"XAL3_Relaytone.bat", false},    {"AL3-Relaytone.bat", false},
    };
    form.Load();
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        drop(c.name);
        if (c.queued) expected.push_back(std::string("C:\\Vantremo\\Aerolune\\RLT\\") + c.name);
    }
    pollSteady();
    std::vector<std::string> got = queued();
    // Both lists are sorted because this test checks which names are queued, not their order.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

// The queue holds each name in a Windows path and gives it back to the start: a name that would
// not come back as it went in is refused, never mapped to some other file.
TEST_F(RunnerWindow, OnlyNamesTheQueueHoldsAsTheyAreAreQueued) {
    // Each name is queued only if it comes back unchanged from its Windows path. Bytes that are
    // not UTF-8, a backslash, a newline or the DEL control character all fail that round trip.
    const struct {
        std::string name;
        bool queued;
    } cases[] = {
        {"AL3_Relaytone_\xC3\xA9t\xC3\xA9.bat", true},  // UTF-8
        {"AL3_Relaytone_\xE9t\xE9.bat", false},         // no UTF-8
        {"AL3_Relaytone\\..\\x.bat", false},            // a separator once in a Windows path
        {"AL3_Relaytone\n.bat", false},                 // a line of its own
        {"AL3_Relaytone\x7F.bat", false},
    };
    form.Load();
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        drop(c.name);
        if (c.queued) expected.push_back("C:\\Vantremo\\Aerolune\\RLT\\" + c.name);
    }
    pollSteady();
    EXPECT_EQ(queued(), expected);
    // One TimerBis tick runs the queue. The only marker looked for is the one built from the UTF-8
    // name.
    form.TimerBis_Timer();
    EXPECT_TRUE(support::eventually([&] { return fs::exists(drive.root() / (cases[0].name + ".ran")); }, 5s));
}

// The file is opened again at its start and vetted as it is then: one that became a link or grew
// past any batch file's size after the poll gives its error box, and the queue goes on.
TEST_F(RunnerWindow, AFileChangedSinceThePollIsVettedAgainAtItsStart) {
    // This script lies outside the drop folder. If the swapped-in link were followed, it would
    // write "elsewhere".
    const fs::path script = drive.root() / "Elsewhere" / "script.bat",
                   elsewhere = drive.root() / "elsewhere.ran";
    support::writeWindowsFile(script, "echo ran >> '" + elsewhere.string() + "'\n");
    drop("AL3_Relaytone_1.bat");
    const fs::path grown = drop("AL3_Relaytone_2.bat"), kept = drop("AL3_Relaytone_3.bat");
    form.Load();
    pollSteady();
    // These changes come after the poll, so the queue still holds all three paths. The refusals
    // must therefore come from checks made at start time.
    fs::remove(dropFolder / "AL3_Relaytone_1.bat");
    fs::create_symlink(script, dropFolder / "AL3_Relaytone_1.bat");
    // One byte over kBatchFileLimit is enough to refuse the file at its start.
    fs::resize_file(dropFolder / "AL3_Relaytone_2.bat", proc::kBatchFileLimit + 1);
    // A single tick goes through the whole queue and raises two boxes per file. A refused file
    // gets "Avant" then "Erreur" and no "Après".
    form.TimerBis_Timer();

    const std::string folder = "C:\\Vantremo\\Aerolune\\RLT\\";
    EXPECT_EQ(texts(),
              (std::vector<std::string>{
                  "FichierBatch: Avant: " + folder + "AL3_Relaytone_1.bat",
                  "FichierBatch: Erreur: " + folder + "AL3_Relaytone_1.bat (a symbolic link)",
                  "FichierBatch: Avant: " + folder + "AL3_Relaytone_2.bat",
                  "FichierBatch: Erreur: " + folder + "AL3_Relaytone_2.bat (larger than 1048576 bytes)",
                  "FichierBatch: Avant: " + folder + "AL3_Relaytone_3.bat",
                  "FichierBatch: Après: " + folder + "AL3_Relaytone_3.bat",
              }));
    EXPECT_TRUE(support::eventually([&] { return fs::exists(kept); }, 5s));
    // Neither the link's target nor the grown file ran, while the third file ran normally.
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_FALSE(fs::exists(grown));
}

// Runs the same two files over two cycles. Running does not remove or rewrite them, so they are
// found and run again.
TEST_F(RunnerWindow, RunStartsEachFileBetweenItsTwoBoxesAndTheFilesStay) {
    const fs::path first = drop("AL3_Relaytone_1.bat"), second = drop("AL3_Relaytone_2.bat");
    const std::string bytes = support::readBytes(dropFolder / "AL3_Relaytone_1.bat");
    form.Load();
    for (int cycle = 1; cycle <= 2; ++cycle) {
        // In the second cycle a single poll queues the files. They have not changed since the
        // earlier polls, so the quiet time has already been served.
        if (cycle == 1)
            pollSteady();
        else
            form.TimerMain_Timer();  // still as it was: no quiet time again
        form.TimerBis_Timer();
        EXPECT_EQ(form.ListeBatch->ListCount(), 0);
        EXPECT_TRUE(form.TimerMain->Enabled());
        EXPECT_FALSE(form.TimerBis->Enabled());
        std::string lines;
        // Cycle n expects n "ran" lines in each marker, one appended per run.
        for (int i = 0; i < cycle; ++i) lines += "ran\n";
        ASSERT_TRUE(support::eventually(
            [&] { return support::readBytes(first) == lines && support::readBytes(second) == lines; }, 5s))
            << "cycle " << cycle;
    }
    const std::string folder = "C:\\Vantremo\\Aerolune\\RLT\\";
    const std::vector<std::string> oneCycle{"FichierBatch: Avant: " + folder + "AL3_Relaytone_1.bat",
                                            "FichierBatch: Après: " + folder + "AL3_Relaytone_1.bat",
                                            "FichierBatch: Avant: " + folder + "AL3_Relaytone_2.bat",
                                            "FichierBatch: Après: " + folder + "AL3_Relaytone_2.bat"};
    std::vector<std::string> twoCycles = oneCycle;
    twoCycles.insert(twoCycles.end(), oneCycle.begin(), oneCycle.end());
    EXPECT_EQ(texts(), twoCycles);
    EXPECT_EQ(dlg::asked()[0].title, "AL3_Relaytone_API");
    // The batch file's bytes are the same after two runs, so the runner leaves the file as it
    // found it.
    EXPECT_EQ(support::readBytes(dropFolder / "AL3_Relaytone_1.bat"), bytes);
}

TEST_F(RunnerWindow, AFileGoneBeforeItsStartIsReportedOnceAndTheQueueGoesOn) {
    drop("AL3_Relaytone_1.bat");
    const fs::path second = drop("AL3_Relaytone_2.bat");
    form.Load();
    pollSteady();
    // The file is removed after the poll queued it, so only the start-time open can notice that it
    // is gone.
    fs::remove(dropFolder / "AL3_Relaytone_1.bat");
    form.TimerBis_Timer();
    const auto asked = dlg::asked();
    // Four boxes: "Avant" and "Erreur" for the missing file, then "Avant" and "Après" for the
    // second file. The missing file is reported once.
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_TRUE(
        asked[1].text.starts_with("FichierBatch: Erreur: C:\\Vantremo\\Aerolune\\RLT\\AL3_Relaytone_1.bat"))
        << asked[1].text;
    EXPECT_EQ(asked[3].text, "FichierBatch: Après: C:\\Vantremo\\Aerolune\\RLT\\AL3_Relaytone_2.bat");
    EXPECT_TRUE(support::eventually([&] { return fs::exists(second); }, 5s));
    EXPECT_TRUE(form.TimerMain->Enabled()) << "the poll goes on";
    // After the run TimerMain is back on. The second file is still steady, so one poll queues it
    // again.
    form.TimerMain_Timer();
    EXPECT_EQ(queued().size(), 1u) << "the poll runs again after a run";
}

// Two scripted "no" answers cover the quit button and the close box. Each of them asks, and each
// refusal keeps the form loaded and polling.
TEST_F(RunnerWindow, QuitAsksOnTheButtonAndTheCloseBoxButNotOnAShutDown) {
    int ended = 0;
    form.Ended = [&] { ++ended; };
    form.Load();
    dlg::queueAnswers({"no", "no"});
    form.CommandQuitter->click();
    form.close();
    EXPECT_TRUE(form.Loaded());
    EXPECT_TRUE(form.TimerMain->Enabled()) << "still polling";
    // The standby button raises no box, so the count stays at the two quit questions.
    form.CommandVeille->click();
    const auto asked = dlg::asked();
    ASSERT_EQ(asked.size(), 2u) << "the standby button does nothing";
    for (const auto& a : asked) {
        EXPECT_EQ(a.text, "Voulez-vous quitter le programme ?");
        EXPECT_EQ(a.title, "Relaytone API");
    }

    // A "yes" to the close box unloads the form, calls Ended once and stops TimerMain.
    dlg::queueAnswers({"yes"});
    form.close();
    EXPECT_FALSE(form.Loaded());
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(form.TimerMain->Enabled());

    form.Load();
    // Unload with vbAppWindows returns true without a question: the box count stays at 3 and Ended
    // rises to 2.
    EXPECT_TRUE(form.Unload(platform::forms::vbAppWindows));
    EXPECT_EQ(dlg::asked().size(), 3u) << "a shut-down closes without asking";
    EXPECT_EQ(ended, 2);
}

// A file written a line at a time never runs in part: it starts once it has stayed as it is for
// the quiet time over two polls, and one rewritten after the poll waits until it is steady again.
TEST_F(RunnerWindow, AFileStartsOnlyWholeOnceItHasStoppedChanging) {
    const fs::path batch = dropFolder / "AL3_Relaytone_slow.bat", marker = drive.root() / "lines.ran";
    const auto append = [&](const std::string& line) {
        std::ofstream(batch, std::ios::app) << "echo " << line << " >> '" << marker.string() << "'\n";
    };
    fs::create_directories(dropFolder);
    form.Load();
    // Each line is appended just before a pair of polls spaced 1 ms short of kQuietTime. The file
    // never stays the same for a full quiet time, so nothing queues.
    for (const std::string line : {"1", "2", "3", "4"}) {
        append(line);
        form.TimerMain_Timer();
        platform::clock::advance(BatchFolder::kQuietTime - 1ms);
        form.TimerMain_Timer();
        EXPECT_EQ(queued().size(), 0u) << "after line " << line;
    }
    platform::clock::advance(1ms);
    form.TimerMain_Timer();
    ASSERT_EQ(queued().size(), 1u);

    // The file grows after it was queued but before its start.
    append("5");  // while the first box is open
    form.TimerBis_Timer();
    const std::string path = "C:\\Vantremo\\Aerolune\\RLT\\AL3_Relaytone_slow.bat";
    // The start compares the file with the state found at the poll and refuses it as changed, so
    // it never runs with only some of its lines.
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"FichierBatch: Avant: " + path,
                                        "FichierBatch: Erreur: " + path + " (changed since it was found)"}));
    // The poll sees the new state, which restarts the quiet time. The file queues again only after
    // a further kQuietTime with no change.
    form.TimerMain_Timer();
    EXPECT_EQ(queued().size(), 0u) << "changed since the poll before";
    platform::clock::advance(BatchFolder::kQuietTime);
    form.TimerMain_Timer();
    ASSERT_EQ(queued().size(), 1u);
    form.TimerBis_Timer();
    // All five lines are in the marker, so the file ran whole.
    EXPECT_TRUE(support::eventually([&] { return support::readBytes(marker) == "1\n2\n3\n4\n5\n"; }, 5s))
        << support::readBytes(marker);
}

// What someone else could have written never runs: each refusal is said once, on standard error
// and in the window's list, however many polls meet it.
TEST_F(RunnerWindow, WhatAnotherAccountCouldWriteIsRefusedInTheWindowOnce) {
    // The cases that change a file's or folder's owner need root. Without root they are skipped.
    const bool root = ::geteuid() == 0;
    const fs::path aerolune = dropFolder.parent_path(), marker = drive.root() / "ran.txt";
    const fs::path file = dropFolder / "AL3_Relaytone_x.bat";
    const std::string fileRefused =
        "Warning: Batch file refused: C:\\Vantremo\\Aerolune\\RLT\\AL3_Relaytone_x.bat: ";
    const std::string folderRefused = "Warning: Batch folder refused: ";
    const struct {
        std::string what;
        std::function<void()> make;
        std::string said;
        bool needsRoot = false;
    } cases[] = {
        {"a file all may write", [&] { fs::permissions(file, fs::perms(0666)); },
         fileRefused + "writable by group or others"},
        {"a file its group may write",
         [&] {
             fs::permissions(file, fs::perms(0664));
             if (root) {
                 // As root the file keeps owner 0 and gets group 65534 with group write set. The
                 // refusal still names the group-write bit.
                 ASSERT_EQ(::chown(file.c_str(), 0, 65534), 0);
             }
         },
         fileRefused + "writable by group or others"},
        {"a file of another user", [&] { ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); },
         fileRefused + "owned by user 65534", true},
        {"the folder replaced by a link",
         [&] {
             const fs::path elsewhere = drive.root() / "Elsewhere";
             fs::rename(dropFolder, elsewhere);
             // The folder's contents move elsewhere and a directory link takes the folder's place.
             // The folder is refused as a link, not followed.
             fs::create_directory_symlink(elsewhere, dropFolder);
         },
         folderRefused + "C:\\Vantremo\\Aerolune\\RLT: a symbolic link"},
        {"a folder above that others may write", [&] { fs::permissions(aerolune, fs::perms(0777)); },
         folderRefused + "C:\\Vantremo\\Aerolune: writable by group or others"},
        {"a folder above that its group may write", [&] { fs::permissions(aerolune, fs::perms(0775)); },
         folderRefused + "C:\\Vantremo\\Aerolune: writable by group or others"},
        {"a folder above of another user",
         [&] { ASSERT_EQ(::chown(aerolune.parent_path().c_str(), 65534, 65534), 0); },
         folderRefused + "C:\\Vantremo: owned by user 65534", true},
        {"the C: root that others may write", [&] { fs::permissions(drive.root(), fs::perms(01777)); },
         folderRefused + platform::winpath::fromHost(drive.root()) + ": writable by group or others"},
    };
    form.Load();
    form.Show();
    for (const auto& c : cases) {
        if (c.needsRoot && !root) continue;
        // Each case starts from a freshly written file. The cleanup at the end of the previous
        // case removed the whole tree.
        support::writeWindowsFile(file, "echo ran >> '" + marker.string() + "'\n");
        c.make();
        testing::internal::CaptureStderr();
        // Three steady polls, six ticks in all, must still give exactly one stderr line and one
        // list line. Each refusal is reported once, not once per poll.
        for (int cycle = 0; cycle < 3; ++cycle) pollSteady();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(queued(), std::vector<std::string>{}) << c.what;
        EXPECT_EQ(said, "AL3_Relaytone_API: " + c.said + "\n") << c.what;
        ASSERT_EQ(form.refusalList->ListCount(), 1) << c.what;
        EXPECT_EQ(form.refusalList->List(0), c.said) << c.what;
        EXPECT_TRUE(form.refusalList->isVisible());

        // Restores the root's mode changed by the last case, then removes the link before removing
        // the trees. The next case then starts from a drive with no folders in it.
        fs::permissions(drive.root(), fs::perms(0755));
        if (fs::is_symlink(dropFolder)) fs::remove(dropFolder);
        fs::remove_all(drive.root() / "Vantremo");
        fs::remove_all(drive.root() / "Elsewhere");
        // With the file gone, this poll drops the refusal. Both its line and its once-only memory
        // are cleared, so the next case's refusal is reported afresh.
        pollSteady();  // the refusal is gone: the next case is said again
        EXPECT_EQ(form.refusalList->ListCount(), 0) << c.what << ": its file is gone, and its line";
    }
    // No case let the file run.
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(dlg::asked().empty());
}

// The list shows what is refused now: a file that goes takes its line with it, the others stay.
TEST_F(RunnerWindow, ARefusedFileThatGoesTakesItsLineOutOfTheList) {
    for (const char* name : {"AL3_Relaytone_a.bat", "AL3_Relaytone_b.bat"}) {
        drop(name);
        fs::permissions(dropFolder / name, fs::perms(0666));
    }
    form.Load();
    // Stderr is captured only to keep the warnings out of the test output. The text is thrown away
    // at 361.
    testing::internal::CaptureStderr();
    pollSteady();
    const std::string said = "Warning: Batch file refused: C:\\Vantremo\\Aerolune\\RLT\\AL3_Relaytone_";
    ASSERT_EQ(form.refusalList->ListCount(), 2);
    // Only the removed file's line goes, and the line for the b file stays.
    fs::remove(dropFolder / "AL3_Relaytone_a.bat");
    pollSteady();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(form.refusalList->ListCount(), 1);
    EXPECT_EQ(form.refusalList->List(0), said + "b.bat: writable by group or others");
    // Wider than the list: it scrolls to the line's end rather than cutting it.
    form.Show();
    // Processing events lets the shown list lay out, so the viewport width below is the real one.
    QCoreApplication::processEvents();
    const QString line = QString::fromStdString(form.refusalList->List(0));
    // This guard makes sure the line is wider than the viewport. If it were not, the scroll check
    // below would pass without testing anything.
    ASSERT_GT(form.refusalList->fontMetrics().horizontalAdvance(line), form.refusalList->viewport()->width());
    // The scroll range plus the visible width reaches the text's full width, so scrolling can
    // bring the line's end into view.
    EXPECT_GE(form.refusalList->horizontalScrollBar()->maximum() + form.refusalList->viewport()->width(),
              form.refusalList->fontMetrics().horizontalAdvance(line));
}
