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
    // Stops the window manager started here, so that a session's own can take the screen.
    void leaveScreen() { stopManager(); }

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

// The desktop run by xfce4-session, as an operator's Xfce session is, for as long as the object
// lives (or until a logout ends it): xfwm4 is one of its clients, and a program started with
// environment() joins it. The session and the tests speak through its D-Bus interface and its
// logout command, as the desktop's own menus do.
class XfceSession {
public:
    explicit XfceSession(Desktop& desktop);
    ~XfceSession();  // logs out when it still runs, then stops it by its id
    XfceSession(const XfceSession&) = delete;
    XfceSession& operator=(const XfceSession&) = delete;
    bool ready() const { return ready_; }

    // SESSION_MANAGER and ICEAUTHORITY, the session bus: what a program of the session inherits.
    std::vector<std::string> environment() const;
    // The session's "Enregistrer la session": a checkpoint asked through D-Bus.
    bool checkpoint();
    // The session manager's properties of the client whose program path ends with the name
    // (e.g. "RestartStyleHint"), as gdbus prints them; empty when no client has that name.
    std::string clientProperties(const std::string& programName);
    // A logout with no question asked ("xfce4-session-logout --logout --fast"), waited for until
    // the session has ended; false when it still runs.
    bool logout();
    bool running();

private:
    // A command with the session's bus and display; its standard output.
    std::string run(const std::vector<std::string>& command);

    Desktop& desktop_;
    pid_t process_ = -1;
    std::string sessionManager_;
    bool ready_ = false;
};

}  // namespace support
