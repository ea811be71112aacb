// Window titles as local sockets "w-<title digest>-<pid>-<n>" in the runtime folder: one per
// window, so a new copy can publish its title while an old copy still holds the same one.
#include "platform/process/WindowLookup.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <string_view>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/FolderEntries.h"
#include "platform/process/RuntimeFolder.h"

namespace platform::process {
namespace fs = std::filesystem;
namespace {

const QByteArray quitMessage = "quit\n";

// A socket's address holds a path of at most 107 bytes, which a deep home's runtime folder
// passes: the socket is then reached through a descriptor of its folder, held meanwhile.
struct SocketAddress {
    UniqueFd folder;
    sockaddr_un address{};
    bool ok = false;
};

SocketAddress addressOf(const fs::path& endpoint) {
    SocketAddress at;
    at.address.sun_family = AF_UNIX;
    std::string path = endpoint.string();
    if (path.size() >= sizeof at.address.sun_path) {
        at.folder.reset(::open(endpoint.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!at.folder) return at;
        path = "/proc/self/fd/" + std::to_string(at.folder.get()) + "/" + endpoint.filename().string();
        if (path.size() >= sizeof at.address.sun_path) return at;
    }
    std::memcpy(at.address.sun_path, path.c_str(), path.size() + 1);
    at.ok = true;
    return at;
}

bool connectTo(QLocalSocket& socket, const std::string& endpoint) {
    const SocketAddress at = addressOf(endpoint);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!at.ok || !fd ||
        ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&at.address), sizeof at.address) != 0)
        return false;
    if (!socket.setSocketDescriptor(qintptr(fd.get()), QLocalSocket::ConnectedState)) return false;
    (void)fd.release();
    return true;
}

std::string prefixOf(const std::string& title) { return "w-" + nameDigest(title) + "-"; }

// The owner's process id from "w-<digest>-<pid>-<n>"; 0 for a name of another shape.
Pid ownerOf(const std::string& fileName, const std::string& prefix) {
    const std::string_view rest = std::string_view(fileName).substr(prefix.size());
    Pid pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    return error == std::errc() && end != rest.data() + rest.size() && *end == '-' ? pid : 0;
}

}  // namespace

TitledWindow::TitledWindow(const std::string& title, std::function<void()> onQuit)
    : server_(std::make_unique<QLocalServer>()),
      onQuit_(std::make_shared<const std::function<void()>>(std::move(onQuit))) {
    const fs::path folder = runtimeFolder();
    if (folder.empty()) return;
    static std::atomic<unsigned> counter{0};
    const fs::path endpoint =
        folder / (prefixOf(title) + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    const QString name = QString::fromStdString(endpoint.string());
    QLocalServer::removeServer(name);  // a file left by a dead process of the same id
    // The folder is ours alone (mode 0700): nobody else reaches the socket.
    SocketAddress at = addressOf(endpoint);
    UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!at.ok || !listening ||
        ::bind(listening.get(), reinterpret_cast<const sockaddr*>(&at.address), sizeof at.address) != 0 ||
        ::listen(listening.get(), SOMAXCONN) != 0)
        return;
    // The server removes its socket by the name it was bound by: the folder's descriptor stays.
    folder_ = std::move(at.folder);
    if (!server_->listen(qintptr(listening.get()))) return;
    (void)listening.release();
    QLocalServer* server = server_.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [this, server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains(quitMessage)) return;
                // The quit is a whole shut-down whose event loops delete this socket while Qt
                // still writes into it after the slot: it runs once the slot has returned, and
                // not at all when this window has gone meanwhile.
                QTimer::singleShot(0, QCoreApplication::instance(),
                                   [quit = std::weak_ptr<const std::function<void()>>(onQuit_)] {
                                       if (const auto onQuit = quit.lock(); onQuit && *onQuit) (*onQuit)();
                                   });
            });
        }
    });
}

TitledWindow::~TitledWindow() {
    if (server_) server_->close();
}

bool TitledWindow::isListening() const { return server_ && server_->isListening(); }

std::optional<FoundWindow> findWindow(const std::string& title) {
    const fs::path folder = runtimeFolder();
    if (folder.empty()) return std::nullopt;
    const std::string prefix = prefixOf(title);
    const Pid self = ::getpid();
    const folderentries::Folder listed(folder);
    for (const std::string& name : listed.names()) {
        if (!name.starts_with(prefix)) continue;
        const Pid owner = ownerOf(name, prefix);
        struct stat checked {};
        if (owner <= 0 || owner == self || !listed.statOf(name, checked) || !S_ISSOCK(checked.st_mode))
            continue;
        const fs::path endpoint = folder / name;
        QLocalSocket socket;
        if (connectTo(socket, endpoint.string())) {
            socket.disconnectFromServer();
            return FoundWindow{owner, owner, endpoint.string()};
        }
        if (exitCode(owner) != StillActive) (void)listed.removeChecked(name, checked);  // its owner died
    }
    return std::nullopt;
}

bool postQuit(const FoundWindow& window) {
    QLocalSocket socket;
    if (!connectTo(socket, window.endpoint)) return false;
    socket.write(quitMessage);
    const bool sent = socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
    return sent;
}

}  // namespace platform::process
