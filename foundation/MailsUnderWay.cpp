// The names of the mails under way, innermost last, and the line each gets when a stop gives it up.
#include "foundation/MailsUnderWay.h"

#include <utility>
#include <vector>

#include "foundation/DailyLog.h"
#include "platform/LogText.h"

namespace Lib_Email {
namespace {

struct Named {
    std::string name, caller;
};
// A mail's wait runs events: another may start inside it (the stop notice during the log mail).
std::vector<Named> underWay;

}  // namespace

MailUnderWay::MailUnderWay(std::string name, std::string caller) {
    underWay.push_back({std::move(name), std::move(caller)});
}

MailUnderWay::~MailUnderWay() { underWay.pop_back(); }

void logMailsGivenUp() {
    for (const Named& mail : underWay)
        Lib_Public::TraceLog(-1, -1, -1,
                             "Err: Mail: Given up at the stop: " + platform::logtext::visible(mail.name) +
                                 " |Sub: " + mail.caller);
}

}  // namespace Lib_Email
