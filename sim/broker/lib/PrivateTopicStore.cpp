/*
 * Keeps one line per user: trading day, sequence number and front, separated by blanks. store
 * writes it and lastSeq reads it back, accepting the number only when day and front match the
 * caller's. Both methods run these through dayKey and safeName, so a change to either function
 * makes stored points count as 0.
 */
#include "PrivateTopicStore.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <utility>

#include "LibraryLog.h"

namespace {

// The percent sign is escaped too, so different ids give different results; a.b becomes a%2Eb.
// Blanks are escaped as well, which keeps a front one word in the file.
std::string safeName(const std::string& id)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : id) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// A point stored before the front's trading day was known carries "-".
std::string dayKey(const std::string& tradingDay)
{
    return tradingDay.empty() ? "-" : tradingDay;
}

} // namespace

PrivateTopicStore::PrivateTopicStore(std::string flowPath) : flowPath(std::move(flowPath)) {}

std::string PrivateTopicStore::fileName(const std::string& brokerId, const std::string& userId) const
{
    // flowPath is put in front as it stands, so it must end with its own separator.
    return flowPath + "PrivateTopic_" + safeName(brokerId) + "_" + safeName(userId) + ".seq";
}

long long PrivateTopicStore::lastSeq(const std::string& brokerId, const std::string& userId,
                                     const std::string& tradingDay, const std::string& front) const
{
    std::ifstream in(fileName(brokerId, userId));
    std::string day;
    long long seq = 0;
    std::string storedFront;
    // A missing or unreadable file ends here too and gives 0.
    if (!(in >> day >> seq >> storedFront) || day != dayKey(tradingDay) || storedFront != safeName(front) || seq < 0)
        return 0;
    return seq;
}

bool PrivateTopicStore::store(const std::string& brokerId, const std::string& userId, const std::string& tradingDay,
                              const std::string& front, long long seq) const
{
    static std::atomic<unsigned long long> writes{0};
    const std::string target = fileName(brokerId, userId);
    // Placed beside the target because rename cannot cross file systems.
    const std::string temp =
        target + "." + std::to_string(::getpid()) + "." + std::to_string(writes.fetch_add(1)) + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << dayKey(tradingDay) << ' ' << seq << ' ' << safeName(front) << '\n';
        if (!out.flush()) {
            libraryLog("cannot write the private-topic point " + temp);
            std::remove(temp.c_str());
            return false;
        }
    }
    // The block above has closed the stream, so the complete line is in the file before it takes
    // the target's name.
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        libraryLog("cannot replace the private-topic point " + target);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
