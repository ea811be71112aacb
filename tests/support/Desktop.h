// A desktop of a test run's own: an X server (Xvfb) with the operators' screen size (or the one
// AL3_TEST_SCREEN names, "1920x1080"), the window manager each test asks for on it, a session
// bus, and a notification area when a test wants one. Every process is stopped by its id when its object
// goes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/types.h>

namespace support {

class Desktop {
public:
    // Starts the X server. ready() says whether it came up; error() says why not.
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }  // ":7"

    // What the desktop's own programs run with: the display, the folders of their settings.
    std::vector<std::string> environment() const;
    const std::filesystem::path& settingsFolder() const { return settings_; }
    // The desktop's session bus ("unix:path=..."), started at the first call; nothing when it
    // cannot start.
    std::optional<std::string> sessionBus();

    // Puts that window manager ("icewm", "openbox", "xfwm4") in charge, the one before stopped,
    // and waits until it manages the screen. Nothing to do when it already is.
    bool use(const std::string& manager);
    const std::string& manager() const { return managerName_; }

    // The run's desktop, while it exists.
    static Desktop* current();

private:
    void startServer();
    void stopManager();
    bool waitForManager(const std::string& manager);

    pid_t server_ = -1;
    pid_t manager_ = -1;
    pid_t sessionBus_ = -1;
    std::string managerName_;
    std::string display_;
    std::string error_;
    std::filesystem::path settings_;  // the window managers' own settings and caches
};

// The window managers the window tests run under.
std::vector<std::string> windowManagers();

// A test run under the window manager its parameter names.
class UnderWindowManager : public ::testing::WithParamInterface<std::string> {
protected:
    // Fails the test when the manager does not come up.
    static void useWindowManager(const std::string& manager);
};
struct ManagerName {
    std::string operator()(const ::testing::TestParamInfo<std::string>& info) const { return info.param; }
};

// A notification area docked at the bottom of the screen, for as long as the object lives:
// "trayer" (an XEmbed tray) or "xfce4-panel" (the Xfce panel's, a StatusNotifier host on the
// desktop's session bus that embeds XEmbed icons too); ready once it holds the tray selection.
class TrayArea {
public:
    TrayArea(Desktop& desktop, const std::string& kind);
    ~TrayArea();
    TrayArea(const TrayArea&) = delete;
    TrayArea& operator=(const TrayArea&) = delete;
    bool ready() const { return ready_; }

private:
    pid_t process_ = -1;
    bool ready_ = false;
};

}  // namespace support
