#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// A broker front for one test, speaking the frames of sim/broker/PROTOCOL.md
// on 127.0.0.1 (free port) to one client at a time. Everything runs on the
// test's thread: each call waits at most its limit, so a broken library
// fails the test instead of hanging it.
class FakeBrokerFront
{
public:
    FakeBrokerFront();
    ~FakeBrokerFront();
    FakeBrokerFront(const FakeBrokerFront&) = delete;
    FakeBrokerFront& operator=(const FakeBrokerFront&) = delete;

    std::string address() const; // "tcp://127.0.0.1:<port>"

    // Accepts the next client (dropping the current one).
    bool acceptClient(int limitMs = 10000);
    // Accepts the next client, expects its Hello and answers HelloAck with
    // the trading day; the Hello is kept in lastHello.
    bool acceptSession(const std::string& tradingDay = "20261214", int limitMs = 10000);
    // The next frame of the client, or nothing when none came in time or the
    // client left.
    std::optional<nlohmann::json> receive(int limitMs = 10000);
    // The next frame of the client that is a request of that name.
    std::optional<nlohmann::json> receiveRequest(const std::string& name, int limitMs = 10000);
    bool send(const nlohmann::json& message);
    bool sendRaw(const std::string& bytes);
    void dropClient();

    nlohmann::json lastHello;

private:
    int listenFd = -1;
    int clientFd = -1;
    int port = 0;
    std::string buffer;
};
