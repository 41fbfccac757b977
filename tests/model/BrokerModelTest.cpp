/*
 * Checks how one semicolon-separated broker entry becomes a BrokerModel, and what a broker holds
 * before an entry is read. A table drives the accept and refuse rows through parseConfigEntry,
 * testing its return value first and then the broker passed in. Separate tests pin which part
 * lands in which field and the group key derived from the name.
 */
#include "model/BrokerModel.h"

#include <gtest/gtest.h>

namespace {

struct EntryCase {
    const char *name;
    QString entry;
    bool ok;
    qint64 id;
    QStringList addresses;
};

} // namespace

TEST(BrokerModelTest, ConfigEntryParsing)
{
    // An entry needs at least nine parts: the row ending at auth has eight and is refused, while a
    // tenth part is ignored. The id must be a number above 0. Empty address pieces are dropped, so
    // "a1,,a2," gives a1 and a2.
    const EntryCase cases[] = {
        {"nine parts", QStringLiteral("4040;9999;模拟券商;ctp;futures;tcp://1.2.3.4:41205,tcp://1.2.3.5:41205;app;auth;info"),
         true, 4040, {QStringLiteral("tcp://1.2.3.4:41205"), QStringLiteral("tcp://1.2.3.5:41205")}},
        {"extra parts ignored", QStringLiteral("7;c;n;s;t;a1;app;auth;info;extra"), true, 7, {QStringLiteral("a1")}},
        {"empty address parts dropped", QStringLiteral("7;c;n;s;t;a1,,a2,;app;auth;info"), true, 7,
         {QStringLiteral("a1"), QStringLiteral("a2")}},
        {"no addresses", QStringLiteral("7;c;n;s;t;;app;auth;info"), true, 7, {}},
        {"eight parts", QStringLiteral("4040;9999;模拟券商;ctp;futures;tcp://1.2.3.4:41205;app;auth"), false, 0, {}},
        {"empty entry", QString(), false, 0, {}},
        {"id not a number", QStringLiteral("abc;c;n;s;t;a;app;auth;info"), false, 0, {}},
        {"id zero", QStringLiteral("0;c;n;s;t;a;app;auth;info"), false, 0, {}},
        {"id negative", QStringLiteral("-3;c;n;s;t;a;app;auth;info"), false, 0, {}},
    };
    for (const EntryCase &c : cases) {
        SCOPED_TRACE(c.name);
        BrokerModel broker;
        // Set beforehand so that a parser which fills fields before it has accepted the entry is
        // caught below.
        broker.brokerName = QStringLiteral("untouched");
        // A wrong answer here ends the whole test, so later rows do not run.
        ASSERT_EQ(BrokerModel::parseConfigEntry(c.entry, broker), c.ok);
        if (!c.ok) {
            EXPECT_EQ(broker.brokerName, QStringLiteral("untouched"));
            EXPECT_EQ(broker.id, 0);
            continue;
        }
        EXPECT_EQ(broker.id, c.id);
        EXPECT_EQ(broker.customFlag, 0);
        EXPECT_EQ(broker.tradeAddresses, c.addresses);
    }
}

TEST(BrokerModelTest, NinePartEntryFillsFieldsInOrder)
{
    BrokerModel broker;
    ASSERT_TRUE(BrokerModel::parseConfigEntry(
        QStringLiteral("4040;9999;模拟券商;ctp;futures;tcp://1.2.3.4:41205;appid;authcode;productinfo"), broker));
    EXPECT_EQ(broker.id, 4040);
    EXPECT_EQ(broker.brokerCode, QStringLiteral("9999"));
    EXPECT_EQ(broker.brokerName, QStringLiteral("模拟券商"));
    EXPECT_EQ(broker.serverType, QStringLiteral("ctp"));
    // The group key is the first character of the name.
    EXPECT_EQ(broker.groupKey, QStringLiteral("模"));
    EXPECT_EQ(broker.brokerTab, QStringLiteral("futures"));
    EXPECT_EQ(broker.tradeAddresses, QStringList{QStringLiteral("tcp://1.2.3.4:41205")});
    EXPECT_EQ(broker.appId, QStringLiteral("appid"));
    EXPECT_EQ(broker.authCode, QStringLiteral("authcode"));
    EXPECT_EQ(broker.productInfo, QStringLiteral("productinfo"));
}

TEST(BrokerModelTest, EmptyNameGroupsUnderNulCharacter)
{
    BrokerModel broker;
    ASSERT_TRUE(BrokerModel::parseConfigEntry(QStringLiteral("7;c;;s;t;a;app;auth;info"), broker));
    // This is a string of length one holding U+0000, which does not equal an empty QString.
    EXPECT_EQ(broker.groupKey, QString(QChar(0)));
}

TEST(BrokerModelTest, DefaultBroker)
{
    const BrokerModel broker;
    EXPECT_EQ(broker.id, 0);
    EXPECT_EQ(broker.customFlag, 0);
    EXPECT_TRUE(broker.brokerTab.isEmpty());
    EXPECT_TRUE(broker.tradeAddresses.isEmpty());
}
