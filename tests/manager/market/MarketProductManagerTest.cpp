/*
 * These tests feed a MarketProductManager product lists, trading-status pushes and option mappings
 * in varying order, then read the result back through its lookups and filters. Each test builds
 * its own manager, so products and statuses from one test don't reach another. The combination
 * test also needs legs and combinations, which it puts into the shared instrument and combination
 * managers before it asks for a product. Where a failure is only visible as a message, a
 * LogCapture counts it.
 */
#include "manager/market/MarketProductManager.h"

#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/ReferenceDataSamples.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Start and end are passed as clock times in hour-minute form, so 900 to 1015 is 09:00 to 10:15.
// The callers set night to 1 for an evening segment and 0 for a day one.
ProductTradeTimeSegment segment(qint16 start, qint16 end, qint8 night)
{
    ProductTradeTimeSegment result;
    result.startTime = start;
    result.endTime = end;
    result.night = night;
    return result;
}

TEST(MarketProductManagerTest, StatusPushedBeforeTheListLandsInTheProductAndItsOptions)
{
    MarketProductManager manager;
    manager.setOptionProductsByUnderlying({{"m", {"m_o"}}});
    // The push arrives while no product is held, so the manager has to remember the status; until
    // the product itself comes, the query still answers false.
    manager.setProductTradeStatus("m", 2);
    EXPECT_FALSE(manager.isProductTrading("m"));

    manager.setProducts({sampleProduct("m", "豆粕"), sampleProduct("a", "豆一")});
    EXPECT_TRUE(manager.isProductTrading("m"));
    // The remembered status goes to its own product only: "a" arrives in the same list and stays
    // not trading.
    EXPECT_FALSE(manager.isProductTrading("a"));

    // The option products come with the later option-product list.
    manager.setProducts({sampleProduct("m_o", "豆粕期权")});
    // No push ever named "m_o"; its 2 comes from the earlier push for "m" through the mapping "m"
    // to "m_o".
    EXPECT_TRUE(manager.isProductTrading("m_o"));
    EXPECT_EQ(manager.products().value("m_o").tradeStatus, 2);
}

TEST(MarketProductManagerTest, OnlyStatusTwoMeansTrading)
{
    MarketProductManager manager;
    manager.setProducts({sampleProduct("a", "豆一")});
    struct Case
    {
        int status;
        bool trading;
    };
    // The status 2 sits between other values, so the cases after it also show that a later push
    // ends trading again.
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {6, false}};
    EXPECT_FALSE(manager.isProductTrading("a"));
    for (const Case &c : cases) {
        manager.setProductTradeStatus("a", c.status);
        EXPECT_EQ(manager.isProductTrading("a"), c.trading) << c.status;
    }
    // An id that is not held answers false.
    EXPECT_FALSE(manager.isProductTrading("unknown"));
}

TEST(MarketProductManagerTest, StatusPushReachesTheOptionProductsOfTheUnderlying)
{
    MarketProductManager manager;
    manager.setProducts({sampleProduct("m", "豆粕"), sampleProduct("m_o", "豆粕期权")});
    // "m_o2" is mapped but not yet held, so the push below has to reach one present option product
    // and one that is still to come.
    manager.setOptionProductsByUnderlying({{"m", {"m_o", "m_o2"}}});

    manager.setProductTradeStatus("m", 2);
    EXPECT_TRUE(manager.isProductTrading("m_o"));
    EXPECT_FALSE(manager.isProductTrading("m_o2"));
    manager.setProducts({sampleProduct("m_o2", "豆粕期权二")});
    // The status pushed for "m" is applied when "m_o2" is added, without a second push.
    EXPECT_TRUE(manager.isProductTrading("m_o2"));

    // A push for an option product alone leaves the underlying.
    manager.setProductTradeStatus("m_o", 1);
    EXPECT_FALSE(manager.isProductTrading("m_o"));
    EXPECT_TRUE(manager.isProductTrading("m"));
}

TEST(MarketProductManagerTest, ProductsAlreadyHeldKeepTheirRecord)
{
    MarketProductManager manager;
    // The spy must exist before the first setProducts, or its signal would be missing from the
    // count.
    QSignalSpy finished(&manager, &MarketProductManager::productSettingFinished);
    manager.setProducts({sampleProduct("a", "豆一")});
    manager.setProductTradeStatus("a", 2);
    // Same id, but a new name and tick, so the checks at the end can tell which of the two records
    // was kept.
    ProductModel changed = sampleProduct("a", "豆一新");
    changed.tick = 5.0f;
    manager.setProducts({changed});
    manager.setProducts({});

    // One signal for each setProducts call, including the one that brings only a held product and
    // the one with an empty list.
    EXPECT_EQ(finished.count(), 3);
    const ProductModel held = manager.products().value("a");
    // The first record stays, name and tick included, and so does the status pushed between the
    // two lists.
    EXPECT_EQ(held.name, QString("豆一"));
    EXPECT_EQ(held.tick, 0.0f);
    EXPECT_EQ(held.tradeStatus, 2);
}

TEST(MarketProductManagerTest, ProductWithoutIdIsLoggedAndLeftOut)
{
    MarketProductManager manager;
    // The capture starts ahead of both calls so that it sees what they log.
    LogCapture log;
    manager.setProducts({sampleProduct("", "无名"), sampleProduct("a", "豆一")});
    manager.setProductTradeStatus("", 2);
    // Neither the record without an id nor the status push for an empty id may create an entry;
    // the valid product in the same list is still taken.
    EXPECT_EQ(manager.products().keys(), QStringList{"a"});
    EXPECT_EQ(log.count("品种ID为空"), 1);
    EXPECT_EQ(log.count("缺少品种ID"), 1);
}

TEST(MarketProductManagerTest, ListsFilterByExchangeNameMarketAndNightSession)
{
    MarketProductManager manager;
    ProductModel night = sampleProduct("m", "豆粕");
    // One day and one night segment: a single night segment is enough for the night list, while
    // "IF" with only a day segment stays out.
    night.tradeTime = {segment(900, 1015, 0), segment(2100, 2300, 1)};
    ProductModel day = sampleProduct("IF", "沪深300", "CFFEX");
    day.tradeTime = {segment(930, 1130, 0)};
    manager.setProducts({
        night,
        day,
        sampleProduct("a", "豆一"),
        sampleProduct("m_o", "豆粕期权"),
        sampleProduct("SR_C", "白糖买权", "CZCE"),
        sampleProduct("SR_P", "白糖卖权", "CZCE"),
        sampleProduct("CL.NYMEX", "原油", "NYMEX", true),
        sampleProduct("OG.COMEX", "黄金期权", "COMEX", true),
    });

    struct Case
    {
        const char *name;
        QList<ProductModel> products;
        QStringList ids;
    };
    // The expected ids are in character-code order, capitals before small letters, not in the
    // order passed in. The exchange must match in case, so "dce" finds nothing. The expected
    // options are the products whose names contain 期权, 买权 or 卖权, overseas ones included, whereas
    // the futures list leaves the overseas "CL.NYMEX" out.
    const Case cases[] = {
        {"DCE", manager.getProductsByExchange("DCE"), {"a", "m", "m_o"}},
        {"dce", manager.getProductsByExchange("dce"), {}},
        {"options", manager.getOptionProducts(), {"OG.COMEX", "SR_C", "SR_P", "m_o"}},
        {"futures", manager.getFuturesProducts(), {"IF", "a", "m"}},
        {"outer", manager.getOuterProducts(), {"CL.NYMEX", "OG.COMEX"}},
        {"night", manager.getNightProducts(), {"m"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(productIds(c.products), c.ids) << c.name;
}

TEST(MarketProductManagerTest, ProductOfAnInstrumentIsNamedByItsProductID)
{
    MarketProductManager manager;
    manager.setProducts({sampleProduct("m", "豆粕"), sampleProduct("m_o", "豆粕期权")});

    InstrumentModel option = sampleInstrument("m2105-C-3000", "2", "DCE", "m_o", "m");
    option.category = InstrumentModel::Option;
    bool found = false;
    // Both "m" and "m_o" are held, so this shows that the option's own productID decides and not
    // the "m" it was also given.
    EXPECT_EQ(manager.getProductModel(option, &found).productID, QString("m_o"));
    EXPECT_TRUE(found);

    // Product "c" is not held. The variable found is still true from the call above, so the next
    // check proves that a miss resets it.
    const ProductModel missing = manager.getProductModel(sampleInstrument("c2105", "1", "DCE", "c"), &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(missing.productID.isEmpty());
    EXPECT_FALSE(missing.valid);
    // found may be null.
    EXPECT_EQ(manager.getProductModel(option, nullptr).name, QString("豆粕期权"));
}

TEST(MarketProductManagerTest, ProductOfACombinationIsTheFirstHeldLegProduct)
{
    // The combinations live in the process-wide tables; the ids are this test's own.
    MarketInstrumentManager::instance()->setInstruments({
        sampleInstrument("pmtA2105", "1", "DCE", "pmtA"),
        sampleInstrument("pmtM2105", "1", "DCE", "pmtM"),
        sampleInstrument("pmtY2105", "1", "DCE", "pmtY"),
    });
    MarketCombinationManager::instance()->setCombinationInstrumentModel({
        sampleInstrument("SP pmtA2105&pmtM2105", "3"),
        sampleInstrument("SP pmtY2105&pmtM2105", "3"),
        sampleInstrument("SP pmtY2105&pmtY2105", "3"),
    });
    MarketProductManager manager;
    // "pmtY" is left out on purpose, which makes a first leg without a held product possible.
    manager.setProducts({sampleProduct("pmtA", "豆一"), sampleProduct("pmtM", "豆粕")});

    struct Case
    {
        const char *id;
        bool found;
        const char *productID;
    };
    // In the last case "pmtA" is held, but that combination was never registered above, so no
    // product is found. The case before it is registered, yet neither leg has a held product.
    const Case cases[] = {
        {"SP pmtA2105&pmtM2105", true, "pmtA"},
        // First leg's product not held: the second leg's.
        {"SP pmtY2105&pmtM2105", true, "pmtM"},
        {"SP pmtY2105&pmtY2105", false, ""},
        {"SP pmtA2105&pmtA2109", false, ""},
    };
    for (const Case &c : cases) {
        // A new capture for each case keeps the message count at 0 or 1 instead of adding up over
        // the loop.
        LogCapture log;
        // Starts as the opposite of the expected value, so the check passes only if the call
        // really writes it.
        bool found = !c.found;
        EXPECT_EQ(manager.getArbitaryProductModelOfCombination(c.id, &found).productID, QString(c.productID))
            << c.id;
        EXPECT_EQ(found, c.found) << c.id;
        EXPECT_EQ(log.count("组合合约未能获取product model"), c.found ? 0 : 1) << c.id;
    }

    InstrumentModel combination = sampleInstrument("SP pmtY2105&pmtM2105", "3");
    // The category sends getProductModel to the leg lookup; the result is the second leg's
    // product, as in the table above.
    combination.category = InstrumentModel::Combination;
    bool found = false;
    EXPECT_EQ(manager.getProductModel(combination, &found).productID, QString("pmtM"));
    EXPECT_TRUE(found);
}

} // namespace
