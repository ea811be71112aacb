// The site's mail relay: server, login, transport and sender of every mail the program sends.
#pragma once

#include <string>

#include "foundation/NeighbourServices.h"

namespace mailconfig {

// AL3_Config.ini, section "Mail": "Server" ("host" or "host:port"), "Account" and "Password"
// (no login when the account is empty), "Security" ("", "none", "starttls" or "tls"),
// "CAFile", "Fingerprint" and "Helo". Each is replaced by its environment variable when that
// is set (AL3_SMTP_SERVER, AL3_SMTP_ACCOUNT, AL3_SMTP_PASSWORD, AL3_SMTP_SECURITY,
// AL3_SMTP_CAFILE, AL3_SMTP_FINGERPRINT, AL3_SMTP_HELO). Without a server the placeholder
// under ".invalid" stays, which the SMTP control refuses without a lookup.
neighbours::SmtpAccount relay();
// The sender address, envelope and From alike: "Sender" of the same section, or
// AL3_SMTP_SENDER, or the no-reply placeholder.
std::string senderAddress();

}  // namespace mailconfig
