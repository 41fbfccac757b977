/*
 * Plays the broker's side of the connection for tests: it listens on a loopback port, takes one
 * client at a time and exchanges JSON messages, each behind a four-byte big-endian length.
 * acceptSession takes the client's Hello and answers it; after that a test reads requests and
 * sends replies. Bytes received beyond one message stay in buffer for the next receive and are
 * dropped with the client.
 */
#include "FakeBrokerFront.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Waits until a read would not block. A signal restarts the wait with the full limit, and a closed
// connection counts as readable too, so that the following recv reports it.
bool readable(int fd, int limitMs)
{
    pollfd p{fd, POLLIN, 0};
    int n;
    do {
        n = ::poll(&p, 1, limitMs);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

} // namespace

FakeBrokerFront::FakeBrokerFront()
{
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so test runs do not collide; getsockname then reads
    // the choice back for address().
    addr.sin_port = 0;
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd, 8);
    socklen_t len = sizeof addr;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
}

FakeBrokerFront::~FakeBrokerFront()
{
    dropClient();
    if (listenFd >= 0)
        ::close(listenFd);
}

std::string FakeBrokerFront::address() const
{
    return "tcp://127.0.0.1:" + std::to_string(port);
}

bool FakeBrokerFront::acceptClient(int limitMs)
{
    // Also discards what is left of the former client's bytes, which would otherwise be read as
    // the start of the new one's first message.
    dropClient();
    if (!readable(listenFd, limitMs))
        return false;
    clientFd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    return clientFd >= 0;
}

bool FakeBrokerFront::acceptSession(const std::string& tradingDay, int limitMs)
{
    // The limit applies to the accept and to the Hello separately, so this may take up to twice
    // limitMs.
    if (!acceptClient(limitMs))
        return false;
    auto hello = receive(limitMs);
    if (!hello || hello->value("type", "") != "Hello")
        return false;
    lastHello = *hello;
    return send({{"type", "HelloAck"}, {"tradingDay", tradingDay}});
}

std::optional<nlohmann::json> FakeBrokerFront::receive(int limitMs)
{
    // A fixed deadline keeps a message that arrives in many pieces from extending the wait with
    // each piece.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        if (buffer.size() >= 4) {
            const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
            // Highest byte first: 00 00 01 02 is 256 + 2 = 258 bytes of body.
            const std::size_t len = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
            if (buffer.size() >= 4 + len) {
                // Exceptions are switched off, so a malformed body comes back as a discarded JSON
                // value instead of an empty optional.
                auto message = nlohmann::json::parse(buffer.begin() + 4, buffer.begin() + 4 + static_cast<long>(len), nullptr, false);
                buffer.erase(0, 4 + len);
                return message;
            }
        }
        // Reached only when buffer holds no whole message, so one that has already arrived is
        // returned even with a limit of 0.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (clientFd < 0 || left <= 0 || !readable(clientFd, static_cast<int>(left)))
            return std::nullopt;
        char chunk[65536];
        const ssize_t n = ::recv(clientFd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<nlohmann::json> FakeBrokerFront::receiveRequest(const std::string& name, int limitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        auto message = receive(static_cast<int>(std::max<long long>(left, 0)));
        if (!message)
            return std::nullopt;
        // Messages that do not match are consumed and lost, so requests must be awaited in the
        // order in which they arrive.
        if (message->value("type", "") == "Req" && message->value("name", "") == name)
            return message;
    }
}

bool FakeBrokerFront::send(const nlohmann::json& message)
{
    const std::string body = message.dump();
    std::string frame(4, '\0');
    const auto n = static_cast<uint32_t>(body.size());
    frame[0] = static_cast<char>(n >> 24);
    frame[1] = static_cast<char>(n >> 16);
    frame[2] = static_cast<char>(n >> 8);
    frame[3] = static_cast<char>(n);
    return sendRaw(frame + body);
}

bool FakeBrokerFront::sendRaw(const std::string& bytes)
{
    std::size_t done = 0;
    while (clientFd >= 0 && done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a signal that would end the test process.
        const ssize_t n = ::send(clientFd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return clientFd >= 0;
}

void FakeBrokerFront::dropClient()
{
    if (clientFd >= 0)
        ::close(clientFd);
    // -1 marks that there is no client, which makes a second call harmless and lets receive and
    // sendRaw fail at once.
    clientFd = -1;
    buffer.clear();
}
