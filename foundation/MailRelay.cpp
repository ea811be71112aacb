// Reads the site's mail relay from AL3_Config.ini, each value overridable from the environment.
#include "foundation/MailRelay.h"

#include <cstdlib>

#include "foundation/ConversionsVba.h"
#include "foundation/SettingsFiles.h"
#include "foundation/Site.h"
#include "foundation/StatusMails.h"

namespace mailconfig {
namespace {

const std::string kSection = "Mail";

// A password keeps its blanks; every other value loses those around it.
std::string setting(const char* variable, const std::string& key, bool trim = true) {
    std::string value;
    if (const char* chosen = std::getenv(variable))
        value = chosen;
    else if (!VBA::Trim(PbSDossierConfigSite).empty())
        value = Lib_Systeme::LectureIni(PbSDossierConfigSite, kSection, key, "");
    return trim ? VBA::Trim(value) : value;
}

}  // namespace

neighbours::SmtpAccount relay() {
    neighbours::SmtpAccount relay;
    relay.host = setting("AL3_SMTP_SERVER", "Server");
    if (relay.host.empty()) relay.host = kPlaceholderServer;
    relay.account = setting("AL3_SMTP_ACCOUNT", "Account");
    relay.password = setting("AL3_SMTP_PASSWORD", "Password", false);
    relay.security = setting("AL3_SMTP_SECURITY", "Security");
    relay.caFile = setting("AL3_SMTP_CAFILE", "CAFile");
    relay.fingerprint = setting("AL3_SMTP_FINGERPRINT", "Fingerprint");
    relay.helo = setting("AL3_SMTP_HELO", "Helo");
    return relay;
}

std::string senderAddress() {
    const std::string sender = setting("AL3_SMTP_SENDER", "Sender");
    return sender.empty() ? kNoReplyAddress : sender;
}

}  // namespace mailconfig
