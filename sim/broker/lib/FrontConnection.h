#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One TCP connection to a broker front carrying frames of a 4-byte big-endian
// length and UTF-8 JSON (sim/broker/PROTOCOL.md). open, read and close run on
// the API's own thread; send may be called from any thread and is serialised.
// Every wait also ends when wakeFd becomes readable, so Release never waits
// for a slow front.
class FrontConnection
{
public:
    static constexpr std::size_t kMaxFrame = 4 * 1024 * 1024;

    enum class ReadResult { Frames, Timeout, Woken, Closed };

    FrontConnection() = default;
    ~FrontConnection();
    FrontConnection(const FrontConnection&) = delete;
    FrontConnection& operator=(const FrontConnection&) = delete;

    // address "tcp://host:port" (the prefix may be left out).
    bool open(const std::string& address, int wakeFd, int timeoutMs);
    void close();

    // False when the connection is not open or the front stopped reading; the
    // socket is then shut down so that the reading side sees the loss.
    bool send(const nlohmann::json& message);

    // Waits up to timeoutMs and appends every complete frame. A faulty frame
    // (length 0 or above kMaxFrame, bad UTF-8 or JSON, not an object) is
    // logged and closes the connection.
    ReadResult read(int wakeFd, int timeoutMs, std::vector<nlohmann::json>& frames);

private:
    bool sendAll(const std::string& bytes);

    std::mutex sendMutex;
    std::atomic<int> fd{-1};
    std::string received;
};
