/*
 * Checks how exchange and combination lists become lookup tables. Exchange lists merge by code,
 * while each combination list replaces the table before it. A combination id is split into two leg
 * ids, which are looked up in the process-wide instrument table, so the fixture fills that table
 * before each test. Log captures confirm that bad input is reported as well as handled.
 */
#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketExchangeManager.h"

#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/ReferenceDataSamples.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace {

ExchangeModel exchange(const QString &code, const QString &name, const QString &simplifiedName, bool outer)
{
    ExchangeModel result;
    result.code = code;
    result.name = name;
    result.simplifiedName = simplifiedName;
    result.outer = outer;
    return result;
}

// Three lists go in, the last one empty. CME is overwritten whole, DCE survives though later lists
// omit it, and the signal fires once per list, even for the empty one.
TEST(MarketExchangeManagerTest, ExchangesAreStoredByCodeAndOverwrittenByTheLastList)
{
    MarketExchangeManager manager;
    QSignalSpy finished(&manager, &MarketExchangeManager::exchangeSettingFinished);
    manager.setExchanges({exchange("DCE", "大连商品交易所", "", false), exchange("CME", "芝加哥", "", false)});
    manager.setExchanges({exchange("CME", "芝加哥商业交易所", "芝商所", true)});
    manager.setExchanges({});

    EXPECT_EQ(finished.count(), 3);
    const QMap<QString, ExchangeModel> exchanges = manager.exchanges();
    // QMap returns its keys sorted, so the expected order is by code and not by insertion.
    EXPECT_EQ(exchanges.keys(), (QStringList{"CME", "DCE"}));
    EXPECT_EQ(exchanges.value("CME").name, QString("芝加哥商业交易所"));
    EXPECT_EQ(exchanges.value("CME").simplifiedName, QString("芝商所"));
    EXPECT_TRUE(exchanges.value("CME").outer);
    EXPECT_EQ(exchanges.value("DCE").name, QString("大连商品交易所"));
}

TEST(MarketExchangeManagerTest, ExchangeWithoutCodeIsLoggedAndLeftOut)
{
    MarketExchangeManager manager;
    QSignalSpy finished(&manager, &MarketExchangeManager::exchangeSettingFinished);
    LogCapture log;
    manager.setExchanges({exchange("", "无名", "", false)});
    EXPECT_TRUE(manager.exchanges().isEmpty());
    EXPECT_EQ(log.count("交易所代码为空"), 1);
    // A list whose only entry is rejected still reports that it finished.
    EXPECT_EQ(finished.count(), 1);
}

// Legs in the process-wide instrument table; the ids are this file's own.
class MarketCombinationManagerTest : public ::testing::Test
{
protected:
    // Only cmtA2101 and cmtA2105 are listed here; the tests rely on cmtA2199 staying absent from
    // the shared table.
    void SetUp() override
    {
        InstrumentModel leg = sampleInstrument("cmtA2101", "1", "DCE", "cmtA");
        leg.priceTick = 1.0;
        MarketInstrumentManager::instance()->setInstruments(
            {leg, sampleInstrument("cmtA2105", "1", "DCE", "cmtA")});
    }

    static InstrumentModel combination(const QString &id, double tick = 1.0)
    {
        InstrumentModel result = sampleInstrument(id, "3", "DCE", "cmtA");
        result.priceTick = tick;
        result.volumeMultiple = 10;
        return result;
    }

    MarketCombinationManager m_manager;
};

TEST_F(MarketCombinationManagerTest, IdsThatDoNotSplitIntoTwoLegsGetNoEntry)
{
    struct Case
    {
        const char *id;
        bool stored;
    };
    // A stored id has a prefix, one space and exactly two non-empty legs joined by an ampersand. A
    // leading space, a missing space or a third leg each leaves the id without an entry.
    const Case cases[] = {
        {"SP cmtA2101&cmtA2105", true}, {"SPcmtA2101&cmtA2105", false},
        {" SP cmtA2101&cmtA2105", false}, {"SP cmtA2101", false},
        {"SP cmtA2101&cmtA2105&cmtA2109", false}, {"SP cmtA2101&", false},
        {"SP &cmtA2105", false}, {"", false},
    };
    for (const Case &c : cases) {
        m_manager.setCombinationInstrumentModel({combination(c.id)});
        // Starts as the opposite of the expected answer, so a lookup that never writes the flag
        // fails the test.
        bool found = !c.stored;
        m_manager.getCombinationInstrumentModel(c.id, &found);
        EXPECT_EQ(found, c.stored) << c.id;
    }
}

TEST_F(MarketCombinationManagerTest, EntryCarriesTheCombinationAndBothLegs)
{
    // The combination's tick of 2.0 differs from the first leg's 1.0, so a mix-up of the two would
    // show.
    m_manager.setCombinationInstrumentModel({combination("SP cmtA2101&cmtA2105", 2.0)});
    bool found = false;
    const CombinationInstrumentModel entry = m_manager.getCombinationInstrumentModel("SP cmtA2101&cmtA2105", &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(entry.exchange, QString("DCE"));
    EXPECT_EQ(entry.volumeMultiple, 10);
    EXPECT_EQ(entry.priceTick, 2.0);
    EXPECT_EQ(entry.leg1.instrumentID, QString("cmtA2101"));
    EXPECT_EQ(entry.leg1.priceTick, 1.0);
    EXPECT_EQ(entry.leg2.instrumentID, QString("cmtA2105"));
    // found may be null.
    EXPECT_EQ(m_manager.getCombinationInstrumentModel("SP cmtA2101&cmtA2105", nullptr).instrumentID,
              QString("SP cmtA2101&cmtA2105"));
}

// One unknown leg does not discard the combination: the entry is found, the known leg is filled
// and the other keeps its default values, among them a strike price of -1.
TEST_F(MarketCombinationManagerTest, MissingLegIsLoggedAndLeftDefault)
{
    LogCapture log;
    m_manager.setCombinationInstrumentModel({combination("SP cmtA2101&cmtA2199")});
    bool found = false;
    const CombinationInstrumentModel entry = m_manager.getCombinationInstrumentModel("SP cmtA2101&cmtA2199", &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(entry.leg1.instrumentID, QString("cmtA2101"));
    EXPECT_TRUE(entry.leg2.instrumentID.isEmpty());
    EXPECT_EQ(entry.leg2.strikePrice, -1.0);
    // The message names both legs even though only the second is missing.
    EXPECT_EQ(log.count("组合合约ID[SP cmtA2101&cmtA2199]，无法找到对应的单腿合约[cmtA2101]和[cmtA2199]"), 1);
}

// The tick stays what the list says: a spread that moves in halves keeps 0.5.
TEST_F(MarketCombinationManagerTest, PriceTickKeepsItsRealValue)
{
    struct Case
    {
        double tick;
        double stored;
        bool logged;
    };
    // Finite ticks are stored unchanged and without a log line, even -1.5 and 1e20. NaN and
    // infinity are stored as 0.0 and logged once.
    const Case cases[] = {
        {0.5, 0.5, false},  {0.2, 0.2, false}, {2.0, 2.0, false}, {5.0, 5.0, false}, {2.7, 2.7, false},
        {-1.5, -1.5, false}, {1e20, 1e20, false}, {std::numeric_limits<double>::quiet_NaN(), 0.0, true},
        {std::numeric_limits<double>::infinity(), 0.0, true},
    };
    for (const Case &c : cases) {
        LogCapture log;
        m_manager.setCombinationInstrumentModel({combination("SP cmtA2101&cmtA2105", c.tick)});
        EXPECT_EQ(m_manager.getCombinationInstrumentModel("SP cmtA2101&cmtA2105", nullptr).priceTick, c.stored)
            << c.tick;
        EXPECT_EQ(log.count("最小变动价位无效"), c.logged ? 1 : 0) << c.tick;
    }
}

TEST_F(MarketCombinationManagerTest, EachListRebuildsTheTable)
{
    // The same id twice in one list: the later tick, 3.0, wins.
    m_manager.setCombinationInstrumentModel(
        {combination("SP cmtA2101&cmtA2105", 1.0), combination("SP cmtA2101&cmtA2105", 3.0)});
    EXPECT_EQ(m_manager.getCombinationInstrumentModel("SP cmtA2101&cmtA2105", nullptr).priceTick, 3.0);

    // The new list holds a different id, so the earlier entry must be gone and not merely hidden.
    m_manager.setCombinationInstrumentModel({combination("SPD cmtA2105&cmtA2101")});
    bool found = true;
    m_manager.getCombinationInstrumentModel("SP cmtA2101&cmtA2105", &found);
    EXPECT_FALSE(found);
    m_manager.getCombinationInstrumentModel("SPD cmtA2105&cmtA2101", &found);
    EXPECT_TRUE(found);
}

} // namespace
