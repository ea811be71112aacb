// Frm_MainBis.EnvoiMail: alert, technical and test mails through the window's mail controls,
// and the same controls lent to the notice mails of Lib_Email.
#include "engine/Frm_MainBis.h"

#include "engine/ErrorTrap.h"
#include "foundation/Conversions.h"
#include "foundation/ConversionsVba.h"
#include "foundation/DailyLog.h"
#include "foundation/FileVersions.h"
#include "foundation/MailRelay.h"
#include "foundation/MailsUnderWay.h"
#include "foundation/RunState.h"
#include "foundation/StatusMails.h"
#include "foundation/SystemQueries.h"
#include "foundation/Timing.h"
#include "platform/Dialogs.h"
#include "platform/LogText.h"
#include "platform/ScopedFlag.h"
#include "platform/VbErrors.h"

namespace {

// Caller name given to Trap and to the error handling, and appended to the logged errors.
const std::string kCaller = "Frm_MainBis:EnvoiMail";
const std::string kCrLf = "\r\n";

// Line numbers that the SMTP error path reports, one per operation.
constexpr int32_t kConnectionLine = 1;
constexpr int32_t kSendLine = 2;

// Turns a configured contact into a mail address, name first.
platform::mail::Address contact(const mailconfig::Contact& c) { return {c.name, c.address}; }

// Every non-blank element before the last ";" (one is added when missing), untrimmed.
void addRecipients(std::vector<platform::mail::Address>& list, std::string emails) {
    // Example: "a@x; b@y" becomes "a@x; b@y;" and yields "a@x" and " b@y", the second keeping its
    // space. Each element serves as both name and address. An empty string becomes ";" and adds
    // nothing.
    if (emails.empty() || emails.back() != ';') emails += ';';
    // Each pass takes the text between start and the next ";". The loop ends when no ";" follows
    // start, which the added final ";" makes safe for the last element.
    for (size_t start = 0, end; (end = emails.find(';', start)) != std::string::npos; start = end + 1) {
        const std::string element = emails.substr(start, end - start);
        if (!VBA::Trim(element).empty()) list.push_back({element, element});
    }
}

// Builds the mail text: radio, machine, OS and memory, the clock and both uptimes, the application
// path and version, then the message. Each line ends with CRLF.
std::string body(const std::string& message) {
    const platform::LocalClockTime now = platform::clock::now();
    const int64_t running = Lib_Email::runningSeconds();
    // With no radio name set, the numeric radio id is shown instead.
    const std::string radio = VBA::Trim(PbSNomRadio[0]).empty() ? "Radio: Id: " + std::to_string(PbIIdRadio)
                                                                : "Radio: " + PbSNomRadio[0];
    const std::string lines[] = {
        radio,
        "Poste: " + Lib_Systeme::ComputerName(),
        "OS: " + Lib_Systeme::GetOSDisplayString(),
        "Mémoire: " + std::to_string(Lib_Systeme::GetMemoryUsage()) + " Mo",
        "",
        "Date du poste: " + Lib_Public::Date2StringEx(now, "dd/MM/yyyy hh:mm:ss"),
        "Poste démarré depuis: " +
            Lib_Email::NbSecondes2String(double(Lib_Systeme::GetTickCountEx()) / 1000.0),
        "Application démarrée depuis: " + Lib_Email::NbSecondes2String(double(running)),
        "",
        "Application: " + Lib_Email::applicationPath(),
        "Version: " + Lib_Systeme::VersionApplication(),
        "",
        "Message: " + VBA::Replace(message, "|", kCrLf),
    };
    std::string text;
    for (const std::string& line : lines) text += line + kCrLf;
    return text;
}

// One line per refused address of the operator's list, as the operator wrote it, with the
// relay's answer.
std::string operatorsRefused(const std::vector<platform::mail::Address>& operators,
                             const std::vector<platform::mail::Refusal>& refused) {
    // Example: operators "a@x; b@y" and one refusal with index 1 give "b@y: <reply>". Refusals
    // whose index is not below the operator list's size add no line. Addresses are trimmed because
    // addRecipients keeps their spaces.
    std::string lines;
    for (const platform::mail::Refusal& r : refused)
        if (r.recipient < operators.size())
            lines += VBA::Trim(operators[r.recipient].address) + ": " + platform::logtext::visible(r.reply) +
                     kCrLf;
    return lines;
}

}  // namespace

// Loads an account into the shared mail control before a connect. Both EnvoiMail and
// clSmtpMail_Send call it, so the control holds whichever account was loaded last.
void Frm_MainBis::clSmtpMail_Prepare(const neighbours::SmtpAccount& account) {
    clSmtpMail.HostName = account.host;
    clSmtpMail.UserName = account.account;
    clSmtpMail.Password = account.password;
    clSmtpMail.Security = account.security;
    clSmtpMail.CaFile = account.caFile;
    clSmtpMail.Fingerprint = account.fingerprint;
    clSmtpMail.HeloName = account.helo;
    // The exchange runs on a worker; meanwhile the program's events run, until it is ending.
    clSmtpMail.KeepWaiting = [] { return !Abandon; };
}

// Builds clMailMessageMail, then connects, sends and disconnects. It reports through a dialog in
// test mode and through the log otherwise.
void Frm_MainBis::EnvoiMail(bool ModeTest, const std::string& EmailsTo, const std::string& ChaineMessage,
                            const std::string& Titre, bool EnvoiMailTechniqueAL) {
    // A call made while a send runs returns at once, since events keep running during the
    // exchange. The scoped flag clears EnvoiMailEnCours on every exit, including the early return
    // below.
    if (EnvoiMailEnCours) return;
    const platform::ScopedFlag envoi(EnvoiMailEnCours);

    // A technical mail always goes to the support contacts, so only the other kinds need
    // addresses.
    if (!EnvoiMailTechniqueAL && VBA::Trim(EmailsTo).empty()) return;

    engine::Trap(kCaller, [&] {
        // The message object is shared with clSmtpMail_Send, so it is reset before each use.
        clMailMessageMail = {};
        clMailMessageMail.date = platform::clock::now();
        clMailMessageMail.from = {mailconfig::kSender.name, mailconfig::senderAddress()};
        const bool partner = Lib_Email::EstCeUneRadioDorvane();
        // In test mode the operator's addresses go in To and support in Cc. A technical mail goes
        // to support alone. Otherwise the operator's addresses get the partner support in Cc when
        // the partner check holds.
        if (ModeTest) {
            addRecipients(clMailMessageMail.to, EmailsTo);
            if (partner) {
                clMailMessageMail.cc.push_back(contact(mailconfig::kPartnerSupport));
            } else {
                clMailMessageMail.cc.push_back(contact(mailconfig::kSupport1));
                clMailMessageMail.cc.push_back(contact(mailconfig::kSupport2));
            }
        } else if (EnvoiMailTechniqueAL) {
            clMailMessageMail.to.push_back(contact(mailconfig::kSupport1));
            clMailMessageMail.to.push_back(contact(mailconfig::kSupport2));
        } else {
            addRecipients(clMailMessageMail.to, EmailsTo);
            if (partner) clMailMessageMail.cc.push_back(contact(mailconfig::kPartnerSupport));
        }
        clMailMessageMail.body = body(ChaineMessage);
        // A blank title falls back to a subject derived from the main window's caption.
        clMailMessageMail.subject = VBA::Trim(Titre).empty()
                                        ? Lib_Email::subjectFromCaption(neighbours::Frm_Main().Caption())
                                        : Titre;
    });

    clSmtpMail_Prepare(mailconfig::relay());
    bool failed = false;
    // Each error overwrites DerniereErreur, marks the send failed and disconnects. The "unexpected
    // failure" number is only logged; any other goes to GestionDesErreurs.
    auto onError = [&](const platform::mail::Failure& error, int32_t line) {
        // A failure that tests false means the operation succeeded.
        if (!error) return;
        DerniereErreur = {error.number, line, error.description, "clSmtp"};
        failed = true;
        clSmtpMail.Disconnect();
        if (error.number == platform::vb::kUnexpectedFailure)
            Lib_Public::TraceLog(-1, -1, -1,
                                 "Err: -2147418113: Connection to the server not active |Sub: " + kCaller +
                                     ":" + std::to_string(line));
        else
            Lib_Public::GestionDesErreurs(kCaller);
    };
    // As the control's error path resumes: a failed connect still tries the send, whose
    // "not active" answer is only logged.
    onError(clSmtpMail.Connect(), kConnectionLine);
    {
        // underWay is scoped to the send alone: it ends before the disconnect.
        const Lib_Email::MailUnderWay underWay(ChaineMessage, kCaller);
        onError(clSmtpMail.Send(clMailMessageMail), kSendLine);
    }
    // This runs on success too; after an error, onError has already disconnected once.
    clSmtpMail.Disconnect();
    // The mail went to the others: the refused ones are named once.
    if (!failed && !clSmtpMail.Refused().empty())
        Lib_Public::TraceLog(-1, -1, -1,
                             "Err: Mail: Recipients refused: " +
                                 platform::logtext::visible(platform::mail::describe(clSmtpMail.Refused())) +
                                 " |Sub: " + kCaller);

    const std::string title = neighbours::Frm_Main().Caption();
    if (ModeTest) {
        // The test is there to tell whether the operator's addresses work: one refused is a
        // failure, named with the relay's answer (or as one that cannot be sent at all); a
        // refused support copy is only logged.
        const std::string refusedHere = operatorsRefused(clMailMessageMail.to, clSmtpMail.Refused());
        // Example: the relay refuses b@y from "a@x;b@y" while failed stays false. The warning
        // dialog still appears and lists "b@y" with the relay's reply.
        if (failed || !refusedHere.empty())
            platform::dialogs::MsgBox(
                "Un problème est survenu lors de l'envoi du mail.\r\n\r\n" +
                    (refusedHere.empty() ? std::string() : "Adresses refusées:\r\n" + refusedHere + "\r\n") +
                    "Vérifiez votre paramétrage.",
                platform::dialogs::vbExclamation, title);
        else
            platform::dialogs::MsgBox(
                "Vérifiez dans votre boite mail si vous recevez bien ce mail de test.\r\n\r\n"
                "Pensez à vérifier dans vos spams.",
                platform::dialogs::vbInformation, title);
    } else if (failed) {
        // Unanswered tells a mail the server took without answering apart from one that was not
        // sent.
        Lib_Public::TraceLog(
            -1, -1, -1,
            clSmtpMail.Unanswered() ? "Err: Mail: Taken by the server, unanswered" : "Err: Mail: Not sended");
    }
}

// Sends a mail built elsewhere through the same control. It returns false when connect or send
// fails.
bool Frm_MainBis::clSmtpMail_Send(const neighbours::SmtpAccount& account,
                                  const neighbours::MailMessage& message, ErrorInfo& failure) {
    clMailMessageMail = {};
    clMailMessageMail.date = message.date;
    clMailMessageMail.subject = message.subject;
    clMailMessageMail.body = message.body;
    clMailMessageMail.attachment = message.attachment;
    clMailMessageMail.attachmentFile = message.attachmentFile;
    clMailMessageMail.from = {message.fromName, message.fromAddress};
    for (const auto& [name, address] : message.recipients) clMailMessageMail.to.push_back({name, address});
    clSmtpMail_Prepare(account);
    bool sent = true;
    auto onError = [&](const platform::mail::Failure& error, int32_t line) {
        if (!error) return;
        // Only the first error is kept: a failed connect followed by a failed send reports the
        // connect's number with kConnectionLine.
        if (sent) failure = {error.number, line, error.description, "clSmtp"};
        sent = false;
        clSmtpMail.Disconnect();
    };
    onError(clSmtpMail.Connect(), kConnectionLine);
    // The send is tried even after a failed connect, as in EnvoiMail.
    onError(clSmtpMail.Send(clMailMessageMail), kSendLine);
    clSmtpMail.Disconnect();
    return sent;
}

// Describes the refusals the control reports for its last exchange.
std::string Frm_MainBis::clSmtpMail_Refused() { return platform::mail::describe(clSmtpMail.Refused()); }
