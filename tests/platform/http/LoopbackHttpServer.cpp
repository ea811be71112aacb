// The tests' HTTP server: reads one request per connection and answers as told.
#include "tests/platform/http/LoopbackHttpServer.h"

#include <QTcpSocket>

namespace webtest {

LoopbackHttpServer::LoopbackHttpServer() {
    // Port 0 lets the system pick a free loopback port.
    server_.listen(QHostAddress::LocalHost, 0);
    // Drains every pending connection, since several may queue before one signal is handled.
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
    // A new server answers 200 with an empty body until told otherwise.
    answer("HTTP/1.1 200 OK", "");
}

LoopbackHttpServer::~LoopbackHttpServer() { server_.close(); }

void LoopbackHttpServer::answer(const std::string& statusLine, const std::string& body,
                                const std::string& contentType) {
    mode_ = Mode::Answer;
    // Content-Length comes from the body's size, e.g. "<items/>" gives 8, and Connection: close
    // ends each exchange; a statusLine may carry extra header lines, as the 301 case does.
    response_ = statusLine + "\r\nContent-Type: " + contentType +
                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void LoopbackHttpServer::stayMute() { mode_ = Mode::Mute; }

// Releases the sockets held while mute; QPointer skips any already deleted after its client went
// away.
void LoopbackHttpServer::answerWaiting(const std::string& statusLine, const std::string& body) {
    answer(statusLine, body);
    for (const QPointer<QTcpSocket>& socket : held_) {
        if (!socket) continue;
        socket->write(response_.data(), qint64(response_.size()));
        socket->disconnectFromHost();
    }
    held_.clear();
}

void LoopbackHttpServer::hangUp() { mode_ = Mode::HangUp; }

void LoopbackHttpServer::serve(QTcpSocket* socket) {
    // A socket frees itself once the peer disconnects.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A buffer per connection gathers partial reads until the blank line that ends the request
    // headers.
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
        received->append(socket->readAll());
        if (!received->contains("\r\n\r\n")) return;
        // Only the request line is recorded, e.g. "GET /x HTTP/1.1".
        requests_.push_back(received->left(received->indexOf("\r\n")).toStdString());
        received->clear();
        switch (mode_) {
            case Mode::Answer:
                socket->write(response_.data(), qint64(response_.size()));
                socket->disconnectFromHost();
                break;
            case Mode::HangUp:
                // Drops the connection with no response at all.
                socket->abort();
                socket->deleteLater();
                break;
            case Mode::Mute:
                // A held socket gets nothing until answerWaiting writes to it.
                held_.emplace_back(socket);
                break;
        }
    });
}

// Returns a loopback port that was free a moment ago and now has no listener.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace webtest
