// The mails going out now, named for the log: a stop that gives them up says which.
#pragma once

#include <string>

namespace Lib_Email {

// While one lives, its mail is going out (a notice, an alert, a test), named as the log names it.
class MailUnderWay {
public:
    MailUnderWay(std::string name, std::string caller);
    ~MailUnderWay();
    MailUnderWay(const MailUnderWay&) = delete;
    MailUnderWay& operator=(const MailUnderWay&) = delete;
};

// One line per mail still going out, as the stop begins: its send gives up once the program is
// ending, when the log takes no more lines.
void logMailsGivenUp();

}  // namespace Lib_Email
