/*
 * Connects to a front over a non-blocking TCP socket and exchanges length-prefixed JSON frames
 * with it. open puts a connected socket in fd; send then writes whole frames under sendMutex,
 * while read gathers bytes in received and cuts complete frames from it. A failed send shuts the
 * socket down but keeps the descriptor, so the reader learns of the loss as Closed. Neither side
 * resets fd at that point: the owner has to call close, or open, which closes first.
 */
#include "FrontConnection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LibraryLog.h"

namespace {

constexpr int kSendTimeoutMs = 5000;

// Cuts at the last colon, so a bracketed host keeps its own: [a:b]:50 gives host a:b and port 50.
// An empty host, an empty port or a port with anything but digits is refused.
bool splitAddress(const std::string& address, std::string& host, std::string& port)
{
    std::string rest = address;
    const std::string prefix = "tcp://";
    if (rest.compare(0, prefix.size(), prefix) == 0)
        rest = rest.substr(prefix.size());
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size())
        return false;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return port.find_first_not_of("0123456789") == std::string::npos;
}

// Waits for events on fd or for the wake descriptor; returns the revents of fd,
// 0 on time-out and -1 when woken.
int waitFor(int fd, short events, int wakeFd, int timeoutMs)
{
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
    if (n < 0)
        return errno == EINTR ? 0 : POLLERR;
    // A wake wins over data that arrived with it. The wake descriptor is not drained here, so
    // later waits end at once too while it stays readable.
    if (wakeFd >= 0 && (fds[1].revents & POLLIN))
        return -1;
    return fds[0].revents;
}

} // namespace

FrontConnection::~FrontConnection()
{
    close();
}

bool FrontConnection::open(const std::string& address, int wakeFd, int timeoutMs)
{
    close();
    std::string host, port;
    if (!splitAddress(address, host, port)) {
        libraryLog("front address not of the form tcp://host:port: " + address);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
        libraryLog("front host not found: " + address);
        return false;
    }
    int s = -1;
    // The resolved addresses are tried in turn until one connects. timeoutMs applies to each of
    // them, so two silent addresses can take twice that.
    for (addrinfo* ai = found; ai != nullptr && s < 0; ai = ai->ai_next) {
        s = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (s < 0)
            continue;
        if (::connect(s, ai->ai_addr, ai->ai_addrlen) == 0)
            break;
        bool ok = false;
        if (errno == EINPROGRESS) {
            const int ev = waitFor(s, POLLOUT, wakeFd, timeoutMs);
            int err = 0;
            socklen_t len = sizeof err;
            // Writable only means that the attempt has ended, which a refused connection does too;
            // SO_ERROR tells the two apart.
            ok = ev > 0 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        if (!ok) {
            ::close(s);
            s = -1;
        }
    }
    ::freeaddrinfo(found);
    if (s < 0)
        return false;
    // An unfinished frame left from the previous connection would shift every length read from
    // this one.
    received.clear();
    std::lock_guard<std::mutex> lock(sendMutex);
    fd = s;
    return true;
}

void FrontConnection::close()
{
    // Waits for a send in progress: closing under it would let the system give the same descriptor
    // number to another file while the sender still writes to it.
    std::lock_guard<std::mutex> lock(sendMutex);
    const int s = fd.exchange(-1);
    if (s >= 0)
        ::close(s);
}

bool FrontConnection::send(const nlohmann::json& message)
{
    // Bytes that are not valid UTF-8 become the replacement character; the default handler would
    // throw.
    const std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string frame(4, '\0');
    const auto n = static_cast<uint32_t>(body.size());
    // Most significant byte first: a body of 300 bytes (0x012C) gets the prefix 00 00 01 2C.
    frame[0] = static_cast<char>(n >> 24);
    frame[1] = static_cast<char>(n >> 16);
    frame[2] = static_cast<char>(n >> 8);
    frame[3] = static_cast<char>(n);
    frame += body;
    // Held for the whole frame, since sendAll may need several writes and frames of two threads
    // must not mix.
    std::lock_guard<std::mutex> lock(sendMutex);
    return sendAll(frame);
}

bool FrontConnection::sendAll(const std::string& bytes)
{
    const int s = fd;
    if (s < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(s, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full socket buffer gets up to kSendTimeoutMs to drain, counted anew after each partial
        // write. On failure part of a frame may already be out, so nothing can follow it on this
        // stream.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(s, POLLOUT, -1, kSendTimeoutMs) > 0)
            continue;
        ::shutdown(s, SHUT_RDWR);
        return false;
    }
    return true;
}

FrontConnection::ReadResult FrontConnection::read(int wakeFd, int timeoutMs, std::vector<nlohmann::json>& frames)
{
    const int s = fd;
    if (s < 0)
        return ReadResult::Closed;
    const int ev = waitFor(s, POLLIN, wakeFd, timeoutMs);
    if (ev < 0)
        return ReadResult::Woken;
    if (ev == 0)
        return ReadResult::Timeout;
    // One receive per wake-up: a front that floods cannot keep the thread from
    // handing frames to the Spi, and the buffer stays bounded by the frame cap.
    char chunk[65536];
    ssize_t n;
    do {
        n = ::recv(s, chunk, sizeof chunk, 0);
    } while (n < 0 && errno == EINTR);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
        return ReadResult::Closed;
    // A wake-up without data falls through to the loop, and the result is Frames with nothing
    // added; callers must accept an empty list.
    if (n > 0)
        received.append(chunk, static_cast<std::size_t>(n));
    std::size_t pos = 0;
    while (received.size() - pos >= 4) {
        const auto* p = reinterpret_cast<const unsigned char*>(received.data() + pos);
        const std::size_t len = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
        if (len == 0 || len > kMaxFrame) {
            libraryLog("frame of length " + std::to_string(len) + " refused, connection closed");
            return ReadResult::Closed;
        }
        // The loop condition keeps this subtraction from going below zero. With 10 bytes buffered
        // and len 6 the frame is complete; with 9 it waits for the next read.
        if (received.size() - pos - 4 < len)
            break;
        nlohmann::json message = nlohmann::json::parse(received.begin() + static_cast<long>(pos + 4),
                                                       received.begin() + static_cast<long>(pos + 4 + len),
                                                       nullptr, false);
        if (message.is_discarded() || !message.is_object()) {
            libraryLog("frame is not a JSON object in UTF-8, connection closed");
            return ReadResult::Closed;
        }
        frames.push_back(std::move(message));
        pos += 4 + len;
    }
    // Drops the frames handed out in one go and keeps the start of an unfinished one.
    received.erase(0, pos);
    return ReadResult::Frames;
}
