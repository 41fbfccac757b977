/*
 * Pins the values a new AccountModel starts with and the exact text toString() writes, which must
 * carry large ids in full and leave the password out.
 */
#include "model/AccountModel.h"

#include <gtest/gtest.h>

TEST(AccountModelTest, DefaultAccountHasRatioOneAndPrintsZeroIds)
{
    const AccountModel account;
    EXPECT_EQ(account.ratio, 1.0);
    EXPECT_FALSE(account.selected);
    EXPECT_FALSE(account.current);
    // Unset strings leave their labels in place with nothing after them.
    EXPECT_EQ(account.toString(), QStringLiteral("ID:0 brokerId:0 accountName: brokerCd: appid:"));
}

TEST(AccountModelTest, ToStringLeavesThePasswordOut)
{
    AccountModel account;
    account.id = 9007199254740993; // beyond double precision: must print exactly
    account.brokerId = 4040;
    account.accountName = QStringLiteral("张三01");
    account.brokerCode = QStringLiteral("9999,1");
    account.appId = QStringLiteral("client_app_1.0");
    account.password = QStringLiteral("secret%1");
    const QString text = account.toString();
    EXPECT_EQ(text, QStringLiteral("ID:9007199254740993 brokerId:4040 accountName:张三01 brokerCd:9999,1 "
                                   "appid:client_app_1.0"));
    EXPECT_FALSE(text.contains(QStringLiteral("secret")));
}

TEST(AccountModelTest, PlaceholdersInFieldsAreNotExpandedTwice)
{
    AccountModel account;
    // With chained QString::arg() calls, a "%2" put in as the name would be the lowest marker
    // left, and the next call would write the broker code over it.
    account.accountName = QStringLiteral("%2");
    account.brokerCode = QStringLiteral("%1");
    EXPECT_EQ(account.toString(), QStringLiteral("ID:0 brokerId:0 accountName:%2 brokerCd:%1 appid:"));
}
