#pragma once

#include <string>

// The private-topic resume point of each BrokerID+UserID, kept in the API's
// flow directory so that a new API object (or a new process) resumes after the
// last private message its Spi received. One file per user, named from the ids
// with every byte outside [A-Za-z0-9_-] written as %XX, so a broker-supplied
// id can never leave the flow directory. The file holds the trading day, the
// sequence number and the front it was counted on. A point of another trading
// day counts as 0, since the front numbers each day's messages from 1; so does
// a point of another front: several programs may share one flow directory
// (every terminal started from one folder does), and a number counted on
// another system would skip messages this one never delivered. Asking from 0
// costs only messages the Spi has seen, which it must drop anyway.
class PrivateTopicStore
{
public:
    explicit PrivateTopicStore(std::string flowPath);

    long long lastSeq(const std::string& brokerId, const std::string& userId, const std::string& tradingDay,
                      const std::string& front) const;
    // Written through a temporary file of this writer's own and a rename: a
    // crash leaves either the old or the new point, and two writers of one
    // point (two API objects, two processes) never take each other's file.
    bool store(const std::string& brokerId, const std::string& userId, const std::string& tradingDay,
               const std::string& front, long long seq) const;

    std::string fileName(const std::string& brokerId, const std::string& userId) const;

private:
    std::string flowPath;
};
