// The HTTP request control (clHttp and its kin) over libcurl on a worker thread: a GET saved to
// a file, the answer's header lines reported by an event once the whole answer is on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/VbErrors.h"

namespace platform::http {

class HttpError : public std::runtime_error {
public:
    HttpError(int32_t number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    int32_t number() const { return number_; }

private:
    int32_t number_;
};

// An answer whose header came but whose body the control would not keep: larger than its
// bound, shorter than announced, or broken off.
inline constexpr int32_t kAnswerRefused = vb::kObjectError + 0x2200;

class Http {
public:
    Http();
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Operation 63: starts a GET of the address and returns at once; the answer's body goes to
    // the file (a Windows path), whatever its status. Raises vb::kInvalidArgument for an
    // address that is not http:// or https://. A request still running is dropped first.
    void Get(const std::string& url, std::string& fileName);
    // Operation 2: drops the request; no event comes for it afterwards.
    void Close();

    bool Busy() const;
    // Why the last request did not bring a whole answer; cleared by the next Get. Without any
    // HTTP answer (refused, reset, host unknown, no header within its bound, time-out) it is
    // vb::kUnexpectedFailure and no event comes. With a header but no body to keep it is
    // kAnswerRefused: the event still comes, and the file is not written.
    std::optional<HttpError> Failure() const;

    // The answer's header: the status line first ("HTTP/1.1 200 OK"; an HTTP/1.0 answer reads
    // as HTTP/1.1), then one "Name: value" per field. Redirections are not followed: a 301 is
    // an answer like any other.
    std::function<void(const std::vector<std::string>& responseHeader)> OnReceiveResponse;

    // What a server can make the control hold, and for how long.
    size_t MaxHeaderBytes = 16 * 1024;
    size_t MaxBodyBytes = 64 * 1024;
    int TimeoutSeconds = 90;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::http
