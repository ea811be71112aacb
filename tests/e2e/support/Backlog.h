// Player messages waiting in the message files before the program starts, and their lines found
// in the day's log afterwards.
#pragma once

#include <string>

#include "tests/e2e/support/E2eSite.h"

namespace e2e {

// `perStation` messages for stations 1 and 2, numbered from 1: RDS texts, which the start-up
// replay logs and deletes without handing them on.
void addBacklog(const E2eSite& site, int perStation);
std::string backlogText(int station, int n);
// The backlog's messages whose drain line the log holds at least once.
int backlogLogged(const std::string& log, int perStation);

}  // namespace e2e
