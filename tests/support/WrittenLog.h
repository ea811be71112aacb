// The daily log as once the settings window has loaded, its day's files under the test's C: root,
// read back with what still waits in its buffers: for the tests whose subject is a line
// that reached the file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempSite.h"

namespace support {

inline const std::string kLogFolder = "C:\\AudioLog\\Histo_AL3_Relaytone\\";

// Lines reach the day's file in kLogFolder from now on.
void writeLogToFiles(const support::TempDriveC& drive);
// Every line holding the fragment: the day's files (when the log writes to files), in name order,
// then the lines still waiting in the buffers.
std::vector<std::string> loggedLines(const std::string& fragment);
// No line anywhere: the buffers emptied and the day's files removed (once durable, so that none
// of their lines is given again to the next file).
void clearLogged();

}  // namespace support
