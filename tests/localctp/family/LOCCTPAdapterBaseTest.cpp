/*
 * Checks the adapter's static text helpers, which need no connection: taking the broker id from
 * the configured text, giving a front address its scheme, and deciding whether a user id may name
 * a folder.
 */
#include "localctp/family/LOCCTPAdapterBase.h"

#include <gtest/gtest.h>

namespace {

// With an empty second part, as in "8888," or "A,,8888", the whole text comes back, commas
// included.
TEST(LOCCTPAdapterBaseTest, BrokerIdIsTheSecondNonEmptyPart)
{
    const struct
    {
        const char *broker;
        const char *brokerId;
    } cases[] = {
        {"8888", "8888"},         {"A,8888", "8888"}, {"A,8888,9", "8888"},
        {"8888,", "8888,"},       {"A,,8888", "A,,8888"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LOCCTPAdapterBase::brokerIdOf(c.broker), QString(c.brokerId)) << c.broker;
}

TEST(LOCCTPAdapterBaseTest, FrontsGetTheLowerCaseScheme)
{
    const struct
    {
        const char *front;
        const char *registered;
    } cases[] = {
        {"127.0.0.1:41205", "tcp://127.0.0.1:41205"},
        {"tcp://127.0.0.1:41205", "tcp://127.0.0.1:41205"},
        {"TCP://127.0.0.1:41205", "tcp://TCP://127.0.0.1:41205"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LOCCTPAdapterBase::frontAddressOf(c.front), QString(c.registered)) << c.front;
}

// A dot inside the name is accepted, but two in a row are refused even without a separator.
TEST(LOCCTPAdapterBaseTest, OnlyPlainUserIdsNameAFlowFolder)
{
    const struct
    {
        const char *userId;
        bool plain;
    } cases[] = {
        {"100200", true}, {"zhang.san", true}, {"", false},     {"..", false},
        {"a/b", false},   {"../x", false},     {"a\\b", false}, {"x..", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LOCCTPAdapterBase::isPlainUserId(c.userId), c.plain) << c.userId;
}

} // namespace
