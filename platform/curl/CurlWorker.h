// A libcurl transfer on a worker thread of its own, which the caller can give up at any time:
// its sockets are shut at once and libcurl's progress check ends the rest.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::curl {

// What the two threads of one transfer share. Held by a shared pointer, so that a worker the
// caller has stopped waiting for still finds it.
class Transfer {
public:
    virtual ~Transfer() = default;

    // Hooks the handle's sockets, progress check and signal use to this transfer.
    void attach(CURL* handle);
    // Every wait of libcurl on its sockets ends at once; its progress check ends the rest.
    void abandon();
    bool abandoned() const { return abandoned_; }

    std::mutex mutex;
    std::condition_variable changed;

private:
    static curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address);
    static int closeSocket(void* user, curl_socket_t fd);
    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::atomic<bool> abandoned_{false};
    std::vector<curl_socket_t> sockets_;  // under mutex
};

// Runs `work` on a detached thread under the C locale; false when no thread could start. At the program's end
// the transfers still running are abandoned and get a short grace to end before the
// libraries they use are torn down.
bool start(const std::shared_ptr<Transfer>& transfer, std::function<void()> work);

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using List = std::unique_ptr<curl_slist, ListDeleter>;

}  // namespace platform::curl
