// Lib_Email.EnvoiDuMail: the notice mail's report, log copy, sender, recipients and send.
#include "foundation/StatusMails.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>

#include <sys/stat.h>

#include <QCoreApplication>

#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/ErrorReporter.h"
#include "foundation/FileVersions.h"
#include "foundation/FilesAndFolders.h"
#include "foundation/LogMailCopy.h"
#include "foundation/MailRelay.h"
#include "foundation/MailsUnderWay.h"
#include "foundation/NeighbourServices.h"
#include "foundation/RunState.h"
#include "foundation/SettingsFiles.h"
#include "foundation/Site.h"
#include "foundation/SystemQueries.h"
#include "foundation/Timing.h"
#include "platform/LogText.h"
#include "platform/SafeOpen.h"
#include "platform/UniqueFd.h"
#include "platform/WinPath.h"
#include "platform/net/WinsockErrors.h"

namespace Lib_Email {
namespace {

const std::string kCaller = "Lib_Email:EnvoiDuMail";
const std::string kCrLf = "\r\n";

std::string executableName() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("AL3_Relaytone") : exe.stem().string();
}

struct Attachment {
    std::string path;
    std::shared_ptr<platform::UniqueFd> file;
};

// Whether the name still shows the copy that the descriptor reads, not empty.
bool stillNamed(const std::string& path, const platform::UniqueFd& copied) {
    // Compares the device and inode that lstat gives for the name (a symbolic link put in its
    // place is not followed) with those of the open descriptor. A different pair means the name
    // now leads to another file, and a zero size means the copy is empty.
    struct stat named {
    }, open{};
    return ::lstat(platform::winpath::toHost(path).c_str(), &named) == 0 &&
           ::fstat(copied.get(), &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino &&
           open.st_size > 0;
}

// The copy of today's log to attach, read through the descriptor it was made with; none when
// there is nothing to send. Only the program's own files go: the log, and the copy it made.
Attachment logCopy(platform::LocalClockTime now) {
    // With no log folder set there is no log to look for, so nothing is attached.
    if (VBA::Trim(PbSDossierLog).empty()) return {};
    // Today's log name is the folder, then the date from D2S, then ".Log". The folder is used as
    // given, so it has to end with its separator.
    const std::string today = PbSDossierLog + Lib_Public::D2S(now) + ".Log";
    if (!Lib_Systeme::File_Exist(today, kCaller, true)) return {};
    // The copy's name comes from logmailcopy for the same moment, so yesterday's copy further down
    // is found under the same naming.
    const std::string copy = logmailcopy::pathFor(now);
    // Created empty; the copy routine fills it and leaves it open on the copy it wrote.
    auto copied = std::make_shared<platform::UniqueFd>();
    // A day's log can run to a hundred megabytes: stations keep getting their time meanwhile.
    if (!Lib_Systeme::File_CopyOwnWhileEventsRun(today, copy, *copied)) return {};
    // Pending events get one more run after the copy, but only when a Qt application exists.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    // The copy goes out only if its name still leads to the file the descriptor reads and that
    // file is not empty.
    if (stillNamed(copy, *copied)) return {copy, copied};
    // Otherwise the copy made under yesterday's date is offered, opened through ownForReading.
    const std::string yesterday = logmailcopy::pathFor(now - std::chrono::days(1));
    auto kept = std::make_shared<platform::UniqueFd>(
        platform::safeopen::ownForReading(platform::winpath::toHost(yesterday)));
    struct stat figures {};
    // A failed open, a failed fstat or an empty file leaves the mail without an attachment.
    if (!*kept || ::fstat(kept->get(), &figures) != 0 || figures.st_size == 0) return {};
    return {yesterday, kept};
}

// The notice as the log names it: its message, and the log copy's name for the log mail.
std::string mailName(const std::string& message, const std::string& attachment) {
    // Looks for the last slash or backslash, so Windows paths and host paths both give their bare
    // file name.
    const size_t cut = attachment.find_last_of("\\/");
    // For example, message "Start" with attachment "C:\Logs\Mail.Log" gives "Start (Mail.Log)".
    // With no attachment, only the message as logtext::visible renders it remains.
    return platform::logtext::visible(message) +
           (attachment.empty() ? std::string()
                               : " (" + attachment.substr(cut == std::string::npos ? 0 : cut + 1) + ")");
}

// Builds the body in four parts separated by "-": machine, OS and memory; the machine's clock and
// uptime; the application's running time; then path and version. The caller's message comes last.
std::string report(const std::string& message, platform::LocalClockTime now) {
    const int64_t tick = Lib_Systeme::GetTickCountEx();
    // The boot moment is now minus the tick, rounded to whole seconds. For example, at 10:00:00
    // with a tick of 3,600,400 ms it gives 08:59:59.6, which shows as 09:00:00.
    const auto started = std::chrono::round<std::chrono::seconds>(now - std::chrono::milliseconds(tick));
    // The application's running time comes from the tick, so a wall-clock change does not move it.
    const int64_t running = runningSeconds();
    const std::array<std::string, 13> lines = {
        "Poste: " + Lib_Systeme::ComputerName(),
        "OS: " + Lib_Systeme::GetOSDisplayString(),
        "Mémoire: " + std::to_string(Lib_Systeme::GetMemoryUsage()) + " Mo",
        "-",
        "Date du poste: " + Lib_Public::Date2StringEx(now, "dd/MM/yyyy hh:mm:ss"),
        "Poste démarré depuis: " + NbSecondes2String(double(tick) / 1000.0) + " (" +
            generalDate(platform::LocalClockTime(started)) + ")",
        "",
        "Application démarrée depuis: " + NbSecondes2String(double(running)) + " (" +
            generalDate(PbDDateLancement) + ")",
        "-",
        "Application: " + applicationPath(),
        "Version: " + Lib_Systeme::VersionApplication(),
        "-",
        "Message: " + message,
    };
    std::string text;
    // Every line, the last one included, ends with CR LF.
    for (const std::string& line : lines) text += line + kCrLf;
    return text;
}

}  // namespace

bool noticeMailsActive() {
    if (VBA::Trim(PbSDossierConfigSite).empty()) return false;
    // The key's text is parsed as a number and any non-zero value means on. For example, "2" is on
    // and "abc" reads as 0, which is off.
    return VBA::ValLong(Lib_Systeme::LectureIni(PbSDossierConfigSite, "Site", "Mails_Avis", "0")) != 0;
}

void EnvoiDuMail(int16_t /*ModeTest*/, const std::string& EmailsTo, const std::string& ChaineMessage,
                 int16_t /*Titre*/, bool JoindreLog, bool ExpediteurMaj, bool ExpediteurSociete,
                 bool TracerEnvoi) {
    // Nothing is sent once the application is quitting.
    if (PbBQuitter) return;
    // A blank recipient list or a blank message means no mail at all. This also guarantees that
    // back() below has a character to read.
    if (VBA::Trim(EmailsTo).empty() || VBA::Trim(ChaineMessage).empty()) return;

    const platform::LocalClockTime now = platform::clock::now();
    std::string to = EmailsTo;
    // Adds the closing ";" so the split loop sees the last recipient as well. For example,
    // "a@x;b@y" becomes "a@x;b@y;".
    if (to.back() != ';') to += ';';

    neighbours::MailMessage message;
    message.date = now;
    message.body = report(ChaineMessage, now);
    if (JoindreLog) {
        Attachment attached = logCopy(now);
        message.attachment = std::move(attached.path);
        message.attachmentFile = std::move(attached.file);
    }
    // The company name wins over the updates name, which wins over the default sender name.
    message.fromName = ExpediteurSociete ? mailconfig::kCompanyName
                       : ExpediteurMaj   ? mailconfig::kUpperName
                                         : mailconfig::kRelaytoneName;
    message.fromAddress = mailconfig::senderAddress();
    // The element after the final ";" is never a recipient.
    for (size_t start = 0, end; (end = to.find(';', start)) != std::string::npos; start = end + 1) {
        // Each element is kept with its spaces as written and serves as both display name and
        // address. Blank ones, as between ";;", are skipped.
        const std::string element = to.substr(start, end - start);
        if (!VBA::Trim(element).empty()) message.recipients.emplace_back(element, element);
    }
    message.subject = subjectFromCaption(neighbours::Frm_Main().Caption());

    // Filled by the send only when it fails.
    ErrorInfo failure;
    neighbours::Frm_MainBisServices& engine = neighbours::Frm_MainBis();
    const std::string name = mailName(ChaineMessage, message.attachment);
    bool sent;
    {
        // The in-progress marker lives only inside this block, around the send.
        const MailUnderWay underWay(name, kCaller);
        sent = engine.clSmtpMail_Send(mailconfig::relay(), message, failure);
    }
    if (!sent) {
        // The failure becomes the last error, which other code can read.
        DerniereErreur = failure;
        // A mail the stop gave up has its line from the stop already.
        const std::string outcome =
            engine.clSmtpMail_Unanswered() ? "Taken by the server, unanswered: " : "Not sended: ";
        if (failure.number != platform::net::wsaInterrupted)
            Lib_Public::TraceLog(-1, -1, -1,
                                 "Err: Mail: " + outcome + name + ": " + std::to_string(failure.number) +
                                     ": " + platform::logtext::visible(failure.description) +
                                     " |Sub: " + kCaller);
    } else if (const std::string refused = engine.clSmtpMail_Refused(); !refused.empty()) {
        // A sent mail may still have had some recipients refused, and their list is logged.
        Lib_Public::TraceLog(
            -1, -1, -1,
            "Err: Mail: Recipients refused: " + platform::logtext::visible(refused) + " |Sub: " + kCaller);
    }
    // Traced on request, whatever the outcome.
    if (TracerEnvoi) Lib_Public::TraceLog(-1, -1, -1, "Send Email: " + ChaineMessage);
}

bool EstCeUneRadioDorvane() {
    static constexpr std::array<int16_t, 17> partners = {39,  57,  76,  79,  80,  93,  99,  118, 122,
                                                         139, 158, 168, 171, 174, 184, 192, 195};
    // A linear search of the fixed id list for the current PbIIdRadio.
    return std::find(partners.begin(), partners.end(), PbIIdRadio) != partners.end();
}

std::string subjectFromCaption(const std::string& caption) {
    const std::string prefix = "Aerolune: ";
    std::string subject;
    int32_t from = 1;
    // Uses 1-based VBA positions, and InStr's last argument asks for a case-blind match. The text
    // before each match is copied and from jumps past the prefix. For example, the prefix followed
    // by "Site 4" gives "Site 4".
    for (int32_t at; (at = VBA::InStr(from, caption, prefix, true)) > 0; from = at + VBA::Len(prefix))
        subject += VBA::Mid(caption, from, at - from);
    // The text after the last match is appended, so a caption without the prefix comes back
    // unchanged.
    return subject + VBA::Mid(caption, from);
}

// The folder is used as given, and ".exe" is added to the stem whatever the host.
std::string applicationPath() { return PbSDossierApplication + executableName() + ".exe"; }

int64_t runningSeconds() {
    const uint64_t tick = platform::clock::tick64();
    // A tick at or before launchTick gives 0. Division truncates, so 2,999 ms counts as 2 seconds.
    return tick > launchTick ? int64_t((tick - launchTick) / 1000u) : 0;
}

std::string generalDate(platform::LocalClockTime moment) {
    const platform::LocalTimeFields f = platform::fieldsOf(moment);
    // Only exactly 00:00:00 drops the time; 00:00:01 keeps it.
    const bool midnight = f.hour == 0 && f.minute == 0 && f.second == 0;
    return Lib_Public::Date2StringEx(moment, midnight ? "dd/MM/yyyy" : "dd/MM/yyyy hh:mm:ss");
}

}  // namespace Lib_Email
