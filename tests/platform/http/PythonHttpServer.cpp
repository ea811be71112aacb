// Starts a Python HTTP server on a port the system chooses and reads that port.
#include "tests/platform/http/PythonHttpServer.h"

#include <QRegularExpression>

#include "tests/platform/http/WaitFor.h"

namespace webtest {

PythonHttpServer::PythonHttpServer(const std::filesystem::path& folder) {
    // "-u" keeps output unbuffered so the port line reaches the pipe at once; port "0" lets the
    // system choose.
    start({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
           QString::fromStdString(folder.string())});
}

PythonHttpServer::PythonHttpServer(const QStringList& how) {
    // The script is found under AL3_SOURCE_DIR, and `how` follows as its arguments.
    start(QStringList{qEnvironmentVariable("AL3_SOURCE_DIR") + "/tests/platform/http/faulty_http_server.py"} +
          how);
}

void PythonHttpServer::start(const QStringList& arguments) {
    process_.setProgram("/usr/bin/python3");
    process_.setArguments(arguments);
    // Merged channels, so the port line is read wherever the server prints it.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start();
    // A process that does not start leaves port_ at 0.
    if (!process_.waitForStarted(10000)) return;
    QByteArray output;
    const QRegularExpression served("port (\\d+)");
    waitFor(
        [&] {
            output += process_.readAll();
            const auto match = served.match(QString::fromUtf8(output));
            if (match.hasMatch()) port_ = match.captured(1).toInt();
            // Stops once a port is read or the process has exited, within 20 seconds at most.
            return port_ != 0 || process_.state() == QProcess::NotRunning;
        },
        20000);
}

PythonHttpServer::~PythonHttpServer() {
    // Kills only a running server, then waits a bounded time for it to end.
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

}  // namespace webtest
