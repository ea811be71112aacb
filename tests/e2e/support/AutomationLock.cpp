// The lock-holding tool started on the site's C: root, read until it says it holds the lock.
#include "tests/e2e/support/AutomationLock.h"

#include "tests/support/Programs.h"

namespace e2e {

AutomationLock::AutomationLock(const E2eSite& site, const std::string& windowsPath) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("AL3_DRIVE_C", QString::fromStdString(site.root().string()));
    tool_.setProcessEnvironment(env);
    // Far longer than any test: the lock goes with release().
    tool_.start(QString::fromStdString(support::builtProgram("al3-automation").string()),
                {"hold", QString::fromStdString(windowsPath), "--ms", "600000"});
    held_ = tool_.waitForReadyRead(10000) && tool_.readLine().trimmed() == "locked";
}

AutomationLock::~AutomationLock() { release(); }

void AutomationLock::release() {
    if (tool_.state() == QProcess::NotRunning) return;
    tool_.kill();
    tool_.waitForFinished(10000);
}

}  // namespace e2e
