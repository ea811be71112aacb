// The launcher's monthly log beside itself: "AL3_Relaytone_Launcher_YYYY-MM.Log", appended.
#pragma once

#include <string>

#include "platform/UniqueFd.h"

class LauncherLog {
public:
    // Opens (creates when missing) the file of the current month; a failure leaves it closed. A
    // link in the file's place is refused with one line on standard error.
    LauncherLog();

    void WriteLine(const std::string& text);   // Windows-1252, CRLF, written at once
    void WriteDated(const std::string& text);  // "YYYY-MM-DD HH:MM:SS" & text
    void Close() { file_.reset(); }

private:
    platform::UniqueFd file_;
};
