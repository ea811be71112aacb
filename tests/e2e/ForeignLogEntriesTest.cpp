// The real program run by an ordinary account, its log folder holding what a second account
// planted there: names that lead elsewhere, links, that account's own file and a second name of
// the settings at the day's log name. The purge, the day's log and the log mail touch only the
// program's own files, and no private text reaches the log folder or a mail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <QJsonArray>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/support/E2eProgram.h"
#include "tests/platform/mail/SmtpPeer.h"
#include "tests/support/Programs.h"
#include "tests/support/WindowsFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kProgram = 65534;  // nobody: the operator's account here
constexpr uid_t kOther = 4242;     // the account that plants entries
const std::string kSecret = "PRIVATE-TEXT-of-the-operator";
const std::string kDay = "20261210.Log";

void chownTree(const fs::path& root, uid_t owner) {
    ::lchown(root.c_str(), owner, owner);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ::lchown(entry.path().c_str(), owner, owner);
}

// Made as the other account makes it: its owner is that account.
void plantFile(const fs::path& file, const std::string& bytes, uid_t owner = kOther) {
    std::ofstream(file, std::ios::binary) << bytes;
    ::chmod(file.c_str(), 0666);
    ::lchown(file.c_str(), owner, owner);
}
void plantLink(const fs::path& target, const fs::path& link) {
    fs::create_symlink(target, link);
    ::lchown(link.c_str(), kOther, kOther);
}

bool isProgramsOwnFile(const fs::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == kProgram &&
           info.st_nlink == 1;
}

enum class LogMail { None, Attached, WithoutAttachment };

struct Planting {
    std::string name;
    std::string found;  // as the program's line names it
    std::function<void(const fs::path& day, const fs::path& secret, const fs::path& settings)> plant;
    std::string copyLink;          // the log-mail copy name that holds a link to the private file, or empty
    LogMail mail = LogMail::None;  // what the log mail of 01:15 carries, waited for
};

// The day's log mail, once it went out.
std::optional<QJsonObject> logMail(const mailtest::SmtpPeer& peer) {
    for (const QJsonObject& mail : peer.received())
        if (mailtest::text(mail["body"]).find("Message: Relaytone envoi du Log") != std::string::npos)
            return mail;
    return std::nullopt;
}

TEST(ForeignLogEntries, WhatAnotherAccountPlantsReachesNeitherTheProgramsFilesNorItsMails) {
    if (::geteuid() != 0) GTEST_SKIP() << "two accounts need root";
    const Planting plantings[] = {
        {"a link to a private file at the day's name and at yesterday's copy name", "a symbolic link",
         [](const fs::path& day, const fs::path& secret, const fs::path&) { plantLink(secret, day); },
         "Relaytone_20261209_01.Log", LogMail::Attached},
        // The copy is never made through a link: that day's mail goes without its log.
        {"a folder at the day's name and a link at today's copy name", "a folder",
         [](const fs::path& day, const fs::path&, const fs::path&) {
             fs::create_directory(day);
             ::lchown(day.c_str(), kOther, kOther);
         },
         "Relaytone_20261210_01.Log", LogMail::WithoutAttachment},
        {"the other account's file at the day's name", "a file of user " + std::to_string(kOther),
         [](const fs::path& day, const fs::path&, const fs::path&) { plantFile(day, "theirs\r\n"); }, "",
         LogMail::None},
        {"a second name of the settings at the day's name", "a file with 2 hard links",
         [](const fs::path& day, const fs::path&, const fs::path& settings) {
             ASSERT_EQ(::link(settings.c_str(), day.c_str()), 0);
         },
         "", LogMail::None},
    };
    for (const Planting& planting : plantings) {
        SCOPED_TRACE(planting.name);
        e2e::E2eSite site(1);
        site.enableNoticeMails();
        const fs::path logs = site.logFolder(), secretFolder = site.root() / "Private";
        const fs::path secret = secretFolder / "victim.log",
                       settings = site.programFolder() / "Settings" / "AL3_Config.ini";
        const fs::path home = site.root() / "home";
        fs::create_directories(logs);
        fs::create_directories(secretFolder);
        fs::create_directories(home);
        for (const char* name : {"victim.log", "20200101.log", "link.log"})
            std::ofstream(secretFolder / name, std::ios::binary) << kSecret << "\r\n";
        // A player message left before the start: deleted only once its line is in the program's
        // own day's log.
        site.addPlayerMessage(1, "20261210000001", "EVT", "<NoStation:1><CurrNature:Mus><CurrLib:Morceau A>");
        // The program's own old log: the purge takes it.
        std::ofstream(logs / "20200106.Log", std::ios::binary) << "old\r\n";
        // The site belongs to the operator; its private folder is for the operator alone.
        chownTree(site.root(), kProgram);
        fs::permissions(secretFolder, fs::perms(0700));
        for (const auto& entry : fs::directory_iterator(secretFolder))
            fs::permissions(entry.path(), fs::perms(0600));
        ::chmod(logs.c_str(), 02775);
        const std::string settingsBefore = support::readBytes(settings);

        // The other account's entries: names that lead to the private folder as Windows paths.
        plantFile(logs / "20200101\\..\\..\\..\\Private\\victim.log", "planted");
        plantLink(secretFolder, logs / "20200102");
        plantFile(logs / "20200102\\20200101.log", "planted");
        plantLink(secretFolder / "link.log", logs / "20200105.Log");
        if (!planting.copyLink.empty()) plantLink(secret, logs / planting.copyLink);
        planting.plant(logs / kDay, secret, settings);

        std::optional<mailtest::SmtpPeer> peer;
        const bool mailed = planting.mail != LogMail::None;
        if (mailed) {
            peer.emplace(site.root() / "smtp");
            ::setenv("AL3_SMTP_SERVER", peer->server().c_str(), 1);
        }
        e2e::ProgramOptions options = e2e::startingAt(mailed ? "2026-12-10 01:14:45" : "2026-12-10 10:00:00");
        options.account = kProgram;
        options.environment = {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + home.string()};
        ::chmod(home.c_str(), 0700);
        e2e::E2eProgram program(site, options);
        ASSERT_TRUE(program.waitForStartUp(60s)) << program.log() << program.errorOutput();
        ASSERT_TRUE(program.waitForLog("Warning: The daily log's name " + kDay + " held " + planting.found +
                                       ": moved aside as " + kDay + ".aside-"))
            << program.log();
        std::optional<QJsonObject> mail;
        if (peer) {
            EXPECT_TRUE(support::eventually([&] { return (mail = logMail(*peer)).has_value(); }, 180s))
                << program.log().substr(0, 4000);
        }
        EXPECT_EQ(program.terminate(), 0);
        ::unsetenv("AL3_SMTP_SERVER");

        // The day's log is the program's own; what held its name is aside, untouched.
        EXPECT_TRUE(isProgramsOwnFile(logs / kDay));
        EXPECT_FALSE(site.playerMessagesLeft(1));
        EXPECT_NE(support::readWindowsFile(logs / kDay).find("<CurrLib:Morceau A>"), std::string::npos);
        size_t aside = 0;
        for (const auto& entry : fs::directory_iterator(logs))
            if (entry.path().filename().string().starts_with(kDay + ".aside-")) {
                ++aside;
                EXPECT_FALSE(isProgramsOwnFile(entry.path()));
                if (planting.found.starts_with("a file of user")) {
                    EXPECT_EQ(support::readBytes(entry.path()), "theirs\r\n");
                }
            }
        EXPECT_EQ(aside, 1u);
        // The purge took the program's own old log and nothing the other names led to.
        EXPECT_FALSE(fs::exists(logs / "20200106.Log"));
        for (const char* name : {"20200101\\..\\..\\..\\Private\\victim.log", "20200102\\20200101.log"})
            EXPECT_TRUE(fs::exists(fs::symlink_status(logs / name))) << name;
        for (const char* name : {"victim.log", "20200101.log", "link.log"})
            EXPECT_EQ(support::readBytes(secretFolder / name), kSecret + "\r\n") << name;
        EXPECT_EQ(support::readBytes(settings), settingsBefore);
        // A copy name holding the other's link keeps it; the copy made is the program's own.
        if (!planting.copyLink.empty()) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(logs / planting.copyLink)));
        }
        if (planting.mail == LogMail::Attached) {
            EXPECT_TRUE(isProgramsOwnFile(logs / "Relaytone_20261210_01.Log"));
        }
        if (planting.mail == LogMail::WithoutAttachment) {
            EXPECT_NE(program.log().find("Symbolic link in the target's place: refused"), std::string::npos);
        }

        // No private text anywhere in the log folder's files, nor in a mail.
        for (const auto& entry : fs::directory_iterator(logs)) {
            if (!fs::is_regular_file(fs::symlink_status(entry.path()))) continue;
            if (fs::equivalent(entry.path(), settings)) continue;
            EXPECT_EQ(support::readBytes(entry.path()).find(kSecret), std::string::npos) << entry.path();
        }
        if (mail) {
            const QJsonArray attachments = (*mail)["attachments"].toArray();
            ASSERT_EQ(attachments.size(), planting.mail == LogMail::Attached ? 1 : 0);
            for (const auto& attachment : attachments) {
                const std::string bytes = mailtest::bytes(attachment.toObject());
                EXPECT_EQ(bytes.find(kSecret), std::string::npos);
                EXPECT_NE(bytes.find("Warning: The daily log's name"), std::string::npos);
            }
        }
    }
}

}  // namespace
