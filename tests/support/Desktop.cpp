// Xvfb -displayfd gives the display it took; a window manager is up once the root window names
// it and it has set the work area; a notification area once it owns the tray selection (the
// Xfce panel's takes it with the StatusNotifier watcher).
#include "tests/support/Desktop.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char** environ;

namespace support {
namespace {

using namespace std::chrono_literals;

// Set by the Desktop constructor and cleared by its destructor, so current() returns whichever
// Desktop was built last and is still alive.
Desktop* theDesktop = nullptr;

// The child ends with this process, even when the test dies before it can stop it.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
            int displayPipe = -1, int output = -1) {
    // The pointers point into arguments, which the forked child still holds until exec, and
    // execvpe needs the list to end with a null pointer.
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The extra entries go first and the inherited ones follow them.
    std::vector<std::string> environment = extraEnvironment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Taken before the fork, so the child can tell whether the parent it was forked from has
    // already ended.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // The parent gets the child's id, or -1 when fork fails; only the child goes on below.
    if (pid != 0) return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that ended before prctl took effect will never send the death signal, so the child
    // leaves at once.
    if (::getppid() != parent) ::_exit(1);
    // Standard output goes to the given descriptor or else /dev/null; standard error always goes
    // to /dev/null.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(output >= 0 ? output : null, 1);
    ::dup2(null, 2);
    // Descriptor 3 is the one Xvfb is told to write its display number to with "-displayfd 3".
    if (displayPipe >= 0) ::dup2(displayPipe, 3);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

// Asks it to end, and ends it when it does not within a few seconds.
void stop(pid_t& pid) {
    // Zero or less means never started or already stopped; setting -1 at the end lets stop run
    // twice without effect.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    bool ended = false;
    // 100 tries of 50 ms give the process about five seconds to end after SIGTERM before SIGKILL.
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(50ms);
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// Reaps a child that has ended and marks it with -1, so later calls and stop() do nothing; an id
// that was never started also counts as gone.
bool gone(pid_t& pid) {
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid) pid = -1;
    return pid <= 0;
}

// Polls until the condition holds, the time passes or the process it waits on has ended.
bool pollUntil(const std::function<bool()>& condition, pid_t& process, std::chrono::seconds bound = 20s) {
    // The condition is tried before the process is checked, so a condition met just as the process
    // ends still counts as met.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        if (gone(process)) return false;
        std::this_thread::sleep_for(50ms);
    }
    // One last try after the deadline, so a condition met during the last sleep is not missed.
    return condition();
}

// xcb replies are allocated with malloc and must be released with free; a null reply, as on an
// error, gives an empty pointer.
template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> own(Reply* reply) {
    return {reply, &std::free};
}

// The server as a client sees it, for the few questions asked here.
class Server {
public:
    // root_ is read from the setup only when the connection has no error, so it stays 0 and
    // usable() is false otherwise.
    explicit Server(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (!xcb_connection_has_error(connection_))
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Server() { xcb_disconnect(connection_); }
    bool usable() const { return root_ != 0; }

    // With only_if_exists 0 the server creates the atom when it is new; a failed request gives
    // XCB_ATOM_NONE.
    xcb_atom_t atom(const char* name) {
        const auto reply = own(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // Reads at most 256 four-byte units of any type without deleting the property, and returns its
    // raw bytes.
    std::string property(xcb_window_t window, const char* name) {
        const auto reply = own(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_ATOM_ANY, 0, 256),
            nullptr));
        // A property that is not set comes back with type NONE and gives an empty string.
        if (!reply || reply->type == XCB_ATOM_NONE) return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           size_t(xcb_get_property_value_length(reply.get())));
    }
    // The name the running window manager gives itself, empty when none runs.
    std::string managerName() {
        const std::string check = property(root_, "_NET_SUPPORTING_WM_CHECK");
        // A manager counts only once the check property holds at least one 4-byte window id and
        // the work area is set.
        if (check.size() < 4 || property(root_, "_NET_WORKAREA").empty()) return {};
        xcb_window_t window = 0;
        // The first four bytes are the id of the window on which the manager sets its name.
        std::memcpy(&window, check.data(), 4);
        // A manager that has ended leaves the property behind, naming a window that is gone.
        return property(window, "_NET_WM_NAME");
    }
    // Whether the window manager takes a window in: a manager that has just named itself may
    // still drop what is mapped meanwhile, so a probe is mapped, afresh on each try, until the
    // manager has given one its state.
    bool managesWindows(pid_t& manager) {
        // The current probe window, or none before the first try.
        xcb_window_t probe = XCB_WINDOW_NONE;
        // pollUntil calls the lambda every 50 ms, so ticks % 10 maps a fresh probe on the first
        // call and then about every half second, while WM_STATE is checked on every call.
        int ticks = 0;
        const bool managed = pollUntil(
            [&] {
                if (probe != XCB_WINDOW_NONE && !property(probe, "WM_STATE").empty()) return true;
                if (ticks++ % 10 != 0) return false;
                if (probe != XCB_WINDOW_NONE) xcb_destroy_window(connection_, probe);
                probe = xcb_generate_id(connection_);
                // The probe is created on the first screen, matching root_.
                const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
                // The probe is 10 by 10 at the top left, with no border and no attributes.
                xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 10, 10, 0,
                                  XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
                xcb_map_window(connection_, probe);
                // Requests are buffered until flushed, so the map has not reached the server
                // without this flush.
                xcb_flush(connection_);
                return false;
            },
            manager);
        // The last probe is removed whether or not the manager took it.
        if (probe != XCB_WINDOW_NONE) xcb_destroy_window(connection_, probe);
        xcb_flush(connection_);
        return managed;
    }
    // A notification area on screen 0 owns the _NET_SYSTEM_TRAY_S0 selection; no owner, or no
    // reply, means none runs.
    bool trayOwned() {
        const auto reply = own(xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, atom("_NET_SYSTEM_TRAY_S0")), nullptr));
        return reply && reply->owner != XCB_WINDOW_NONE;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

// One panel at the bottom of the screen as long as what it holds, holding only the
// notification area, as the panel's own settings (xfconf) keep it; without them the panel
// asks on its first start.
void writePanelSettings(const std::filesystem::path& folder) {
    // The path under config matches the XDG_CONFIG_HOME that Desktop::environment gives the
    // desktop's programs.
    const auto channels = folder / "config" / "xfce4" / "xfconf" / "xfce-perchannel-xml";
    std::filesystem::create_directories(channels);
    // The file is overwritten on each call.
    std::ofstream(channels / "xfce4-panel.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="length" type="uint" value="1"/>
      <property name="length-adjust" type="bool" value="true"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";
}

// Runs the command to its end; what it wrote on its standard output.
std::string captured(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    // With O_CLOEXEC the parent's pipe ends close at exec in the child, while dup2 gives the child
    // a standard output without that flag, so the read below sees end of file once the command
    // ends.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    // Even when fork fails the write end is closed, so the read returns end of file at once and
    // the output is empty.
    pid_t child = spawn(arguments, environment, -1, fds[1]);
    ::close(fds[1]);
    std::string output;
    char chunk[4096];
    // Reads until end of file, with no time bound.
    for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) output.append(chunk, size_t(n));
    ::close(fds[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return output;
}

// The session's settings (xfconf): a failsafe session of xfwm4 alone, no agents, nothing saved
// at a logout; the desktop's autostart entries hidden but one, which tells the test the session
// manager's address as the session's programs inherit it.
void writeSessionSettings(const std::filesystem::path& folder, const std::filesystem::path& addressFile) {
    // This is the same channel folder as the panel's, under the folder XDG_CONFIG_HOME points to.
    const auto channels = folder / "config" / "xfce4" / "xfconf" / "xfce-perchannel-xml";
    std::filesystem::create_directories(channels);
    std::ofstream(channels / "xfce4-session.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-session" version="1.0">
  <property name="general" type="empty">
    <property name="FailsafeSessionName" type="string" value="Failsafe"/>
    <property name="SaveOnExit" type="bool" value="false"/>
  </property>
  <property name="startup" type="empty">
    <property name="ssh-agent" type="empty"><property name="enabled" type="bool" value="false"/></property>
    <property name="gpg-agent" type="empty"><property name="enabled" type="bool" value="false"/></property>
  </property>
  <property name="sessions" type="empty">
    <property name="Failsafe" type="empty">
      <property name="IsFailsafe" type="bool" value="true"/>
      <property name="Count" type="int" value="1"/>
      <property name="Client0_Command" type="array">
        <value type="string" value="xfwm4"/>
        <value type="string" value="--compositor=off"/>
      </property>
      <property name="Client0_Priority" type="int" value="15"/>
      <property name="Client0_PerScreen" type="bool" value="false"/>
    </property>
  </property>
</channel>
)";
    const auto autostart = folder / "config" / "autostart";
    std::filesystem::create_directories(autostart);
    // With the error code, a missing /etc/xdg/autostart gives no entries instead of an exception.
    std::error_code none;
    // A user entry with the same file name as a system one overrides it, and Hidden=true makes the
    // session skip it.
    for (const auto& entry : std::filesystem::directory_iterator("/etc/xdg/autostart", none))
        std::ofstream(autostart / entry.path().filename()) << "[Desktop Entry]\nHidden=true\n";
    // The address is written to a .part file and then renamed, so the file XfceSession polls for
    // only appears once it is complete.
    const std::string partial = addressFile.string() + ".part";
    std::ofstream(autostart / "al3-session-address.desktop")
        << "[Desktop Entry]\nType=Application\nName=address\nExec=sh -c 'echo \"$SESSION_MANAGER\" > "
        << partial << " && mv " << partial << " " << addressFile.string() << "'\n";
}

std::string lower(std::string text) {
    // Each character is cast to unsigned char, since std::tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

Desktop::Desktop() {
    theDesktop = this;
    // mkdtemp replaces the six X's in place with a unique name and creates the folder; settings_
    // takes the name only when that succeeds.
    char folder[] = "/tmp/al3-desktop-XXXXXX";
    if (::mkdtemp(folder)) settings_ = folder;
    // icewm with its taskbar, as the operators have it, but no notification area of its own:
    // the tests that want one start it.
    std::filesystem::create_directories(settings_ / "icewm");
    // icewm reads this folder through ICEWM_PRIVCFG, which use() sets.
    std::ofstream(settings_ / "icewm" / "preferences") << "TaskBarEnableSystemTray=0\n";
    startServer();
}

Desktop::~Desktop() {
    // The clients are stopped first, then the bus, then the X server they use.
    stopManager();
    stop(sessionBus_);
    stop(server_);
    std::error_code ignored;
    // The error code keeps a failed removal from throwing out of the destructor.
    if (!settings_.empty()) std::filesystem::remove_all(settings_, ignored);
    theDesktop = nullptr;
}

Desktop* Desktop::current() { return theDesktop; }

void Desktop::startServer() {
    int fds[2];
    if (::pipe(fds) != 0) {
        error_ = "no pipe for the display number";
        return;
    }
    const char* asked = std::getenv("AL3_TEST_SCREEN");
    // An unset or empty AL3_TEST_SCREEN gives 1366x768, and 24 is appended as the depth; for
    // example "1920x1080" becomes "1920x1080x24".
    const std::string screen = std::string(asked && *asked ? asked : "1366x768") + "x24";
    server_ = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, {}, fds[1]);
    ::close(fds[1]);
    // spawn is negative only when fork fails; a failed exec shows up later as a missing display
    // number.
    if (server_ < 0) {
        ::close(fds[0]);
        error_ = "Xvfb did not start (scripts/setup installs xvfb)";
        return;
    }
    // The server writes the display number once it accepts connections.
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The 100 ms poll keeps the 20 s deadline checked; end of file or a read error stops the loop.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (::poll(&readable, 1, 100) <= 0) continue;
        char chunk[16];
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n <= 0) break;
        number.append(chunk, size_t(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error_ = "Xvfb gave no display number (scripts/setup installs xvfb)";
        return;
    }
    // For example "7\n" becomes ":7".
    display_ = ":" + number.substr(0, number.find('\n'));
}

std::vector<std::string> Desktop::environment() const {
    const std::string dir = settings_.string();
    return {"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + dir + "/config", "XDG_CACHE_HOME=" + dir + "/cache",
            "XDG_DATA_HOME=" + dir + "/data", "NO_AT_BRIDGE=1"};
}

std::optional<std::string> Desktop::sessionBus() {
    // The socket file "bus" appears in the settings folder once dbus-daemon listens.
    const std::string bus = "unix:path=" + (settings_ / "bus").string();
    // A bus that is still running is reused; one that has ended is started again.
    if (gone(sessionBus_)) {
        sessionBus_ = spawn({"dbus-daemon", "--session", "--nofork", "--address=" + bus}, environment());
        if (!pollUntil([&] { return std::filesystem::exists(settings_ / "bus"); }, sessionBus_)) {
            error_ = "no session bus (dbus-daemon)";
            return std::nullopt;
        }
    }
    return bus;
}

bool Desktop::use(const std::string& manager) {
    // display_ is empty only when the server failed, so without a server this never returns early.
    if (!display_.empty() && manager == managerName_ && !gone(manager_)) return true;
    stopManager();
    std::vector<std::string> environment = this->environment();
    std::vector<std::string> command;
    if (manager == "icewm") {
        environment.push_back("ICEWM_PRIVCFG=" + (settings_ / "icewm").string());
        command = {"icewm"};
    } else if (manager == "openbox") {
        command = {"openbox", "--sm-disable"};
    } else if (manager == "xfwm4") {
        // When no bus can start, sessionBus has already set error_.
        const auto bus = sessionBus();  // xfwm4 keeps its settings behind it
        if (!bus) return false;
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + *bus);
        command = {"xfwm4", "--compositor=off", "--sm-client-disable"};
    } else {
        error_ = "no such window manager here: " + manager;
        return false;
    }
    manager_ = spawn(command, environment);
    // The name is set before the wait, so stopManager clears it again on a failure.
    managerName_ = manager;
    if (!waitForManager(manager)) {
        error_ = manager + " did not come up on " + display_ + " (scripts/setup tests installs it)";
        stopManager();
        return false;
    }
    // Clearing the error makes ready() true again after an earlier failed use().
    error_.clear();
    return true;
}

bool Desktop::waitForManager(const std::string& manager) {
    Server server(display_);
    if (!server.usable()) return false;
    // There are two stages, both stopping early if the manager ends: its lowercased name contains
    // the asked name (e.g. "IceWM" contains "icewm"), then it takes in a probe window.
    return pollUntil([&] { return lower(server.managerName()).find(manager) != std::string::npos; },
                     manager_) &&
           server.managesWindows(manager_);
}

void Desktop::stopManager() {
    stop(manager_);
    managerName_.clear();
}

// xfwm4 is not among these.
std::vector<std::string> windowManagers() { return {"icewm", "openbox"}; }

void UnderWindowManager::useWindowManager(const std::string& manager) {
    Desktop* desktop = Desktop::current();
    // The fatal assertions return from this function when they fail, so use() is only reached with
    // a desktop.
    ASSERT_NE(desktop, nullptr) << "no desktop in this test run";
    ASSERT_TRUE(desktop->use(manager)) << desktop->error();
}

// An unknown kind, or an xfce4-panel without a bus, leaves no process and ready() false.
TrayArea::TrayArea(Desktop& desktop, const std::string& kind) {
    std::vector<std::string> environment = desktop.environment();
    if (kind == "trayer") {
        process_ =
            spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request", "--height",
                   "24", "--SetDockType", "true", "--SetPartialStrut", "true", "--expand", "true"},
                  environment);
    } else if (kind == "xfce4-panel") {
        const auto bus = desktop.sessionBus();
        if (!bus) return;
        // The settings are written before the panel starts, so it finds them on its first start.
        writePanelSettings(desktop.settingsFolder());
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + *bus);
        process_ = spawn({"xfce4-panel", "--sm-client-disable", "--disable-wm-check"}, environment);
    } else {
        return;
    }
    Server server(desktop.display());
    // Polling stops early when the tray process ends.
    ready_ = server.usable() && pollUntil([&] { return server.trayOwned(); }, process_);
}

TrayArea::~TrayArea() { stop(process_); }

XfceSession::XfceSession(Desktop& desktop) : desktop_(desktop) {
    const auto bus = desktop.sessionBus();
    if (!bus) return;
    const auto address = desktop.settingsFolder() / "session-manager";
    // A stale file from an earlier session is removed, so the poll below waits for this session's
    // own write.
    std::filesystem::remove(address);
    writeSessionSettings(desktop.settingsFolder(), address);
    // The Desktop's own manager is stopped so the session's xfwm4 can take the screen.
    desktop.leaveScreen();
    std::vector<std::string> environment = desktop.environment();
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + *bus);
    environment.push_back("ICEAUTHORITY=" + (desktop.settingsFolder() / "ICEauthority").string());
    // spawn copies the test's whole environment, so any SESSION_MANAGER it carries is removed for
    // xfce4-session.
    process_ = spawn({"env", "-u", "SESSION_MANAGER", "xfce4-session"}, environment);
    Server server(desktop.display());
    // The session must write the address, then show xfwm4 as the named manager, then have it take
    // in a probe; each stage waits only if the one before succeeded.
    ready_ =
        server.usable() && pollUntil([&] { return std::filesystem::exists(address); }, process_) &&
        pollUntil([&] { return lower(server.managerName()).find("xfwm4") != std::string::npos; }, process_) &&
        server.managesWindows(process_);
    if (ready_) {
        // This reads the first whitespace-delimited word, which is empty when the entry wrote only
        // a newline.
        std::ifstream(address) >> sessionManager_;
        ready_ = !sessionManager_.empty();
    }
}

XfceSession::~XfceSession() {
    // The session is logged out through its own command first; stop then ends whatever is left.
    if (running()) logout();
    stop(process_);
}

// These entries go on top of Desktop::environment.
std::vector<std::string> XfceSession::environment() const {
    return {"SESSION_MANAGER=" + sessionManager_,
            "ICEAUTHORITY=" + (desktop_.settingsFolder() / "ICEauthority").string()};
}

std::string XfceSession::run(const std::vector<std::string>& command) {
    std::vector<std::string> environment = desktop_.environment();
    // When no bus can start, the command runs without one.
    if (const auto bus = desktop_.sessionBus()) environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + *bus);
    return captured(command, environment);
}

// gdbus prints "()" for an empty reply; on failure it prints to standard error, which captured
// discards.
bool XfceSession::checkpoint() {
    return run({"gdbus", "call", "--session", "--dest", "org.xfce.SessionManager", "--object-path",
                "/org/xfce/SessionManager", "--method", "org.xfce.Session.Manager.Checkpoint", ""})
               .find("()") != std::string::npos;
}

std::string XfceSession::clientProperties(const std::string& programName) {
    const std::string clients =
        run({"gdbus", "call", "--session", "--dest", "org.xfce.SessionManager", "--object-path",
             "/org/xfce/SessionManager", "--method", "org.xfce.Session.Manager.ListClients"});
    // Each client appears in the ListClients output as a quoted object path under this prefix.
    const std::string prefix = "/org/xfce/SessionClients/";
    for (size_t at = clients.find(prefix); at != std::string::npos; at = clients.find(prefix, at + 1)) {
        // The path runs from the prefix up to the closing quote.
        const std::string path = clients.substr(at, clients.find('\'', at) - at);
        const std::string properties =
            run({"gdbus", "call", "--session", "--dest", "org.xfce.SessionManager", "--object-path", path,
                 "--method", "org.xfce.Session.Client.GetAllSmProperties"});
        // gdbus prints a string variant as <'...'>, so a value ending with the name ends in name
        // followed by "'>"; for example <'/usr/bin/foo'> matches "foo".
        if (properties.find(programName + "'>") != std::string::npos) return properties;
    }
    return {};
}

bool XfceSession::logout() {
    // run returns once the logout command has ended.
    run({"xfce4-session-logout", "--logout", "--fast"});
    // The condition never holds, so pollUntil returns false either way after waiting until the
    // session ends or 30 s pass; gone then tells which happened.
    return pollUntil([] { return false; }, process_, 30s) || gone(process_);
}

// Reaps the session process when it has ended.
bool XfceSession::running() { return !gone(process_); }

}  // namespace support
