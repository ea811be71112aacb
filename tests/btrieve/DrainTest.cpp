// The player's message file drained through the general operation, on files the tool wrote.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <thread>

#include "btrieve/OpenClose.h"
#include "btrieve/Operation.h"
#include "btrieve/Records.h"
#include "tests/btrieve/BtrieveFixture.h"

using namespace btrieve_test;
using namespace Lib_Data_BTrieve;

// The tests drive the real record manager on files that the automation tool writes or locks in a
// separate process.
class Drain : public BtrieveTest {
protected:
    // Get greater or equal from sixteen NULs, then delete, until status 9.
    std::vector<std::string> drain(int16_t station) {
        std::vector<std::string> texts;
        // The guard caps the loop at 100 records, so a delete that leaves its record in place
        // cannot spin for ever.
        for (int guard = 0; guard < 100; ++guard) {
            // The key is reset on each pass because the get writes the found record's key back
            // into PbSBtrKey, and the delete below sends that key on.
            PbSBtrKey = std::string(16, '\0');
            BTRieve(0, 9, PbSBtrKey, 0, 55, station, "Frm_Main:Drain");
            // Any nonzero status ends the loop, so PbIBtrStatus afterwards is the status that
            // stopped it; 9 is expected once the file is empty.
            if (PbIBtrStatus != 0) break;
            // Keys are kept raw, NULs included, so tests can compare the exact bytes that were
            // sent.
            keys.push_back(PbSBtrKey);
            texts.push_back(MessageText(PbTFRADx55));
            BTRieve(0, 4, PbSBtrKey, 0, 55, station, "Frm_Main:Drain");
            EXPECT_EQ(PbIBtrStatus, 0);
        }
        return texts;
    }
    std::vector<std::string> keys;
};

TEST_F(Drain, RecordsComeInKeyOrderAndEachIsDeleted) {
    // Expected key order: the key-hex record starts with a NUL and sorts first, then keys ending
    // 01 and 02, then the two filled records ending 03 and 04.
    ASSERT_EQ(runTool({"create", dataFolder, "--files", "55"}), 0);
    // The blanks around the text are trimmed by MessageText, so the drained text is
    // "<CurrLib:Météo>".
    ASSERT_EQ(runTool({"insert", dataFolder, "--station", "1", "--key", "2026121000000002", "--nature", "EVT",
                       "--text", "  <CurrLib:Météo>  "}),
              0);
    ASSERT_EQ(runTool({"insert", dataFolder, "--station", "1", "--key-hex",
                       "00E93030303030303030303030303030", "--text", "first"}),
              0);
    ASSERT_EQ(runTool({"fill", dataFolder, "--station", "1", "--count", "2", "--first", "3"}), 0);
    // 480 characters is the longest text the tool accepts; 481 is refused in the last test of this
    // file.
    ASSERT_EQ(runTool({"insert", dataFolder, "--station", "1", "--key", "2026121000000001", "--text",
                       std::string(480, 'x')}),
              0);

    // Arguments are base 0, stations 1 to 1, file 55; array indices are zero-based for base and
    // station.
    FichierPervasiveOuvrir(0, 1, 1, 55, 0);
    ASSERT_TRUE(PbBBtrFileOpen[0][0][55]);
    const std::vector<std::string> expected = {"first", std::string(480, 'x'), "<CurrLib:Météo>", "Message 3",
                                               "Message 4"};
    EXPECT_EQ(drain(1), expected);
    EXPECT_EQ(PbIBtrStatus, 9);
    EXPECT_EQ(keys[0], std::string("\0\xE9", 2) + std::string(14, '0'))
        << "the key sent on is the record's own, NUL and all";

    EXPECT_TRUE(linesWith("Err:").empty());
    EXPECT_TRUE(boxes().empty());
    // Entry 0 is the newest call, the final get that found nothing; its NUL key is shown as
    // blanks.
    EXPECT_EQ(BtrCallHistory[0][0],
              "S:00009 File:55 Station:1 OP:09 K:00 [                ] [Frm_Main:Drain]");
    // Entry 1 is the last delete, carrying the fifth record's key, which ends in 04.
    EXPECT_EQ(BtrCallHistory[0][1],
              "S:00000 File:55 Station:1 OP:04 K:00 [2026121000000004] [Frm_Main:Drain]");
    // Counting back through the newest-first history, entry 5 is the third delete; only its prefix
    // is compared, not its key.
    EXPECT_EQ(BtrCallHistory[0][5].substr(0, 36), "S:00000 File:55 Station:1 OP:04 K:00");
}

// The automation holds its write lock while the program deletes: the delete waits a second at a
// time, without a report, and goes through once the lock is released.
TEST_F(Drain, ALockHeldByAnotherProcessIsRetriedUntilReleased) {
    ASSERT_EQ(runTool({"create", dataFolder, "--files", "55"}), 0);
    ASSERT_EQ(runTool({"fill", dataFolder, "--station", "1", "--count", "1"}), 0);
    FichierPervasiveOuvrir(0, 1, 1, 55, 0);
    // The get finds the single filled record and writes its key here for the delete below.
    PbSBtrKey = std::string(16, '\0');
    BTRieve(0, 9, PbSBtrKey, 0, 55, 1, "Frm_Main:Drain");
    ASSERT_EQ(PbIBtrStatus, 0);

    QProcess holder;
    holder.start(QString::fromStdString(automationTool()),
                 {"hold", QString::fromStdString(dataFolder + "FRADA55.bt6"), "--ms", "2500"});
    // The delete must start only after the holder prints "locked", or it might run before the lock
    // exists.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");

    // This wait really sleeps, so the 2.5 s lock can run out while the delete retries; the
    // fixture's own wait only records.
    Lib_Data_BTrieve::seams::setWait([this](int32_t ms) {
        sleeps.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    });
    BTRieve(0, 4, PbSBtrKey, 0, 55, 1, "Frm_Main:Drain");
    EXPECT_EQ(PbIBtrStatus, 0);
    EXPECT_GE(sleeps.size(), 1u);
    // Each wait is 1000 ms, so a 2.5 s lock accounts for at most a few waits.
    EXPECT_LE(sleeps.size(), 5u) << "the lock lasts 2.5 s";
    for (int32_t ms : sleeps) EXPECT_EQ(ms, 1000);
    EXPECT_TRUE(linesWith("Err:").empty());
    EXPECT_TRUE(boxes().empty());
    // The holder is let finish before the file is read again.
    holder.waitForFinished(10000);

    PbSBtrKey = std::string(16, '\0');
    BTRieve(0, 9, PbSBtrKey, 0, 55, 1, "Frm_Main:Drain");
    // Status 9 on a get from the lowest key shows that the one record was really deleted.
    EXPECT_EQ(PbIBtrStatus, 9);
}

// A lock kept longer than the few seconds the operation waits: the delete ends with the lock's
// status and one line, no box; the record is still there for the next pass once it is released.
TEST_F(Drain, ALockKeptLongerIsGivenUpWithOneLineAndTheRecordWaitsForTheNextPass) {
    ASSERT_EQ(runTool({"create", dataFolder, "--files", "55"}), 0);
    ASSERT_EQ(runTool({"fill", dataFolder, "--station", "1", "--count", "1"}), 0);
    FichierPervasiveOuvrir(0, 1, 1, 55, 0);
    QProcess holder;
    holder.start(QString::fromStdString(automationTool()),
                 {"hold", QString::fromStdString(dataFolder + "FRADA55.bt6"), "--ms", "60000"});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");

    PbSBtrKey = std::string(16, '\0');
    BTRieve(0, 9, PbSBtrKey, 0, 55, 1, "Frm_Main:Drain");
    // The get succeeds although the holder has the file locked; only the delete meets the lock.
    ASSERT_EQ(PbIBtrStatus, 0) << "reading goes on beside the automation's write lock";
    BTRieve(0, 4, PbSBtrKey, 0, 55, 1, "Frm_Main:Drain");
    EXPECT_EQ(PbIBtrStatus, 84);
    // Here the fixture's wait does not sleep, so the 60 s lock outlasts every retry: 3 waits
    // between 4 tries, then status 84.
    EXPECT_EQ(sleeps, std::vector<int32_t>(3, 1000));
    EXPECT_EQ(linesWith("Err:").size(), 1u);
    EXPECT_EQ(linesWith("Err: BTRieve: Status 84 after 4 tries |File:55 Station:1 OP:04 K:00").size(), 1u);
    EXPECT_TRUE(boxes().empty());

    // Killing the holder releases the lock, so the record that the failed delete left can be
    // drained.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(drain(1), std::vector<std::string>{"Message 1"});
}

// A file that is not open is reported and refused, and the program goes on; the boxes come once
// per base, station and file, the log line every time.
TEST_F(Drain, AFileThatIsNotOpenIsReportedAndTheProgramGoesOn) {
    // Station 2 of file 55 is never opened; both passes are refused with status 20.
    for (int pass = 0; pass < 2; ++pass) {
        PbSBtrKey = std::string(16, '\0');
        BTRieve(0, 9, PbSBtrKey, 0, 55, 2, "Frm_MainBis:Timer60s");
        EXPECT_EQ(PbIBtrStatus, 20);
    }
    // processEnds stays 0: the refusal does not end the program.
    EXPECT_EQ(processEnds, 0);
    const auto asked = boxes();
    ASSERT_EQ(asked.size(), 2u) << "the French box and the report box, once";
    EXPECT_NE(asked[0].text.find("Fichier #: 55 Station: 2 non ouvert"), std::string::npos);
    EXPECT_NE(asked[1].text.find("Err: 20\n"), std::string::npos);
    EXPECT_EQ(asked[1].title, "Aerolune: Relaytone");
    // The log line is written on each of the two passes, while the boxes come only on the first.
    EXPECT_EQ(linesWith("Err: Fichier :").size(), 2u);

    // Station 3 is a new base, station and file combination, so its two boxes are added to the
    // first two.
    BTRieve(0, 9, PbSBtrKey, 0, 55, 3, "Frm_MainBis:Timer60s");
    EXPECT_EQ(boxes().size(), 4u) << "another station is another file";
    EXPECT_TRUE(main.quits.empty()) << "the default answer is Abort";
}

TEST_F(Drain, TheToolSaysWhatWentWrongByItsExitCode) {
    // Exit code 2 marks a bad command line: station 21 out of range, a fill without --count, an
    // unknown command; code 1 marks a failed engine call.
    EXPECT_EQ(runTool({"insert", dataFolder, "--station", "21", "--key", "k", "--text", "t"}), 2);
    EXPECT_EQ(runTool({"fill", dataFolder, "--station", "1"}), 2) << "no count";
    EXPECT_EQ(runTool({"frobnicate", dataFolder}), 2);
    EXPECT_EQ(runTool({"insert", dataFolder, "--station", "1", "--key", "k", "--text", "t"}), 1)
        << "no FRADA55.bt6 yet: status 12";
    // Files 20, 47 and 55 get one file per station, lettered A, B and so on, while 37 and 59 get
    // one file per base.
    ASSERT_EQ(runTool({"create", dataFolder, "--stations", "2"}), 0);
    for (const char* name : {"FRADA20.bt6", "FRADB47.bt6", "FRAD037.bt6", "FRAD059.bt6", "FRADB55.bt6"})
        EXPECT_TRUE(std::filesystem::exists(hostOf(dataFolder + name))) << name;
    EXPECT_EQ(
        runTool({"insert", dataFolder, "--station", "2", "--key", "k", "--text", std::string(481, 'x')}), 1)
        << "a text longer than 480";
    EXPECT_EQ(runTool({"insert", dataFolder, "--station", "2", "--key", "k", "--text", "t"}), 0);
    // A second insert with the same key fails with status 5, as the message says, and gives exit
    // code 1.
    EXPECT_EQ(runTool({"insert", dataFolder, "--station", "2", "--key", "k", "--text", "t"}), 1)
        << "the same key twice: status 5";
}
