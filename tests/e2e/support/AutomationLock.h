// The automation holding the write lock of one of a site's record-manager files, as it does
// while it writes: a real al3-automation process, ended by its id when the lock goes.
#pragma once

#include <string>

#include <QProcess>

#include "tests/e2e/support/E2eSite.h"

namespace e2e {

class AutomationLock {
public:
    // Holds the file (a Windows path of the site) until release() or the end of the object;
    // held() says whether the tool took the lock.
    AutomationLock(const E2eSite& site, const std::string& windowsPath);
    ~AutomationLock();
    AutomationLock(const AutomationLock&) = delete;
    AutomationLock& operator=(const AutomationLock&) = delete;

    bool held() const { return held_; }
    // Ends the tool and waits until it has gone, so the lock is free on return.
    void release();

private:
    QProcess tool_;
    bool held_ = false;
};

}  // namespace e2e
