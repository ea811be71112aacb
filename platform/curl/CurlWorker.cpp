// Worker threads of libcurl transfers, their sockets, and the grace they get at the program's end.
#include "platform/curl/CurlWorker.h"

#include <locale.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/UniqueFd.h"

namespace platform::curl {
namespace {

// At the program's end, how long the workers still running get to let go.
constexpr std::chrono::milliseconds kExitGrace{2000};

// The workers still running. Never destroyed: a worker may end after the exit handlers.
class Workers {
public:
    static Workers& get() {
        static Workers* const workers = [] {
            curl_global_init(CURL_GLOBAL_DEFAULT);
            auto* w = new Workers;
            std::atexit([] { get().letGo(); });
            return w;
        }();
        return *workers;
    }
    void started(const std::shared_ptr<Transfer>& transfer) {
        const std::lock_guard lock(mutex_);
        std::erase_if(live_, [](const auto& weak) { return weak.expired(); });
        live_.push_back(transfer);
        ++running_;
    }
    void ended() {
        const std::lock_guard lock(mutex_);
        --running_;
        allEnded_.notify_all();
    }

private:
    void letGo() {
        std::unique_lock lock(mutex_);
        for (const auto& weak : live_)
            if (const auto transfer = weak.lock()) transfer->abandon();
        allEnded_.wait_for(lock, kExitGrace, [this] { return running_ == 0; });
    }

    std::mutex mutex_;
    std::condition_variable allEnded_;
    std::vector<std::weak_ptr<Transfer>> live_;
    int running_ = 0;
};

}  // namespace

void Transfer::attach(CURL* h) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, closeSocket);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);  // a name lookup left running never holds us
#endif
}

void Transfer::abandon() {
    abandoned_ = true;
    const std::lock_guard lock(mutex);
    for (curl_socket_t fd : sockets_) ::shutdown(fd, SHUT_RDWR);
}

curl_socket_t Transfer::openSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto* t = static_cast<Transfer*>(user);
    UniqueFd fd(::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol));
    if (!fd) return CURL_SOCKET_BAD;
    const std::lock_guard lock(t->mutex);
    if (t->abandoned_) return CURL_SOCKET_BAD;
    t->sockets_.push_back(fd.get());
    return fd.release();  // libcurl's now, until it hands it to closeSocket
}

int Transfer::closeSocket(void* user, curl_socket_t fd) {
    auto* t = static_cast<Transfer*>(user);
    {
        const std::lock_guard lock(t->mutex);
        std::erase(t->sockets_, fd);
    }
    return ::close(fd);
}

int Transfer::progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->abandoned_ ? 1 : 0;
}

bool start(const std::shared_ptr<Transfer>& transfer, std::function<void()> work) {
    Workers& workers = Workers::get();
    try {
        workers.started(transfer);
        std::thread([transfer, work = std::move(work)] {
            // libcurl's error texts hold the system's (strerror): in English for the log,
            // whatever the operators' language.
            static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
            if (cLocale) ::uselocale(cLocale);
            work();
            Workers::get().ended();
        }).detach();
    } catch (const std::system_error&) {
        workers.ended();
        return false;
    }
    return true;
}

}  // namespace platform::curl
