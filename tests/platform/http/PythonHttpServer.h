// Python's own http.server on 127.0.0.1 serving a folder, or a misbehaving server of the tests:
// real peers outside the process.
#pragma once

#include <filesystem>
#include <string>

#include <QProcess>
#include <QStringList>

namespace webtest {

class PythonHttpServer {
public:
    explicit PythonHttpServer(const std::filesystem::path& folder);
    // tests/platform/http/faulty_http_server.py answering every request as `how` says
    // ("huge 52428800", "endless-body", "endless-header", "cut").
    explicit PythonHttpServer(const QStringList& how);
    ~PythonHttpServer();
    // 0 when the server did not come up.
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void start(const QStringList& arguments);

    QProcess process_;
    int port_ = 0;
};

}  // namespace webtest
