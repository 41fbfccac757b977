#pragma once

#include <string>

// The private-topic resume point of each BrokerID+UserID, kept in the API's
// flow directory so that a new API object (or a new process) resumes after the
// last private message its Spi received. One file per user, named from the ids
// with every byte outside [A-Za-z0-9_-] written as %XX, so a broker-supplied
// id can never leave the flow directory. The file holds the trading day and
// the sequence number; a point of another trading day counts as 0, since the
// front numbers each day's messages from 1.
class PrivateTopicStore
{
public:
    explicit PrivateTopicStore(std::string flowPath);

    long long lastSeq(const std::string& brokerId, const std::string& userId, const std::string& tradingDay) const;
    // Written through a temporary file and a rename: a crash leaves either
    // the old or the new point.
    bool store(const std::string& brokerId, const std::string& userId, const std::string& tradingDay,
               long long seq) const;

    std::string fileName(const std::string& brokerId, const std::string& userId) const;

private:
    std::string flowPath;
};
