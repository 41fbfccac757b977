/*
 * Checks how positions and the trading account are valued from prices, and how incoming quotes are
 * turned into those prices. Reference data is installed once in shared managers, then each test
 * builds positions, quotes or accounts and runs them through LOCPositionValuation. Repricing
 * changes the positions of a list in place, and the account figures are then summed from such
 * positions, converted by exchange rate. The expected values are worked out by hand from a
 * multiple of 10. The quote cache test is one sequence, in which a step's result depends on the
 * quotes taken before it.
 */
#include "localctp/localunit/LOCPositionValuation.h"

#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "model/InstrumentModel.h"
#include "model/ProductModel.h"
#include "support/LogCapture.h"
#include "util/MoneyText.h"

#include <gtest/gtest.h>

namespace {

// Reference data of the instruments below (multiple 10); it outlives each
// test, so these ids belong to this file only. Product "vqa" never gets a
// trade status, "vqc" is closed, "vqt" trading.
void installReferenceData()
{
    QList<InstrumentModel> instruments;
    // The product class is what sets the option apart from the futures: "vqa2501C100" gets "2",
    // the others "1". It shares product "vqa" with a future.
    const auto add = [&](const char *id, const char *product, const char *productClass) {
        InstrumentModel instrument;
        instrument.instrumentID = id;
        instrument.productID = product;
        instrument.productClass = productClass;
        instrument.volumeMultiple = 10;
        instruments.append(instrument);
    };
    add("vqa2501", "vqa", "1");
    add("vqc2501", "vqc", "1");
    add("vqt2501", "vqt", "1");
    add("vqa2501C100", "vqa", "2");
    MarketInstrumentManager::instance()->setInstruments(instruments);
    QList<ProductModel> products;
    for (const char *id : {"vqa", "vqc", "vqt"}) {
        ProductModel product;
        product.productID = id;
        products.append(product);
    }
    MarketProductManager::instance()->setProducts(products);
    MarketProductManager::instance()->setProductTradeStatus("vqc", 6);
    MarketProductManager::instance()->setProductTradeStatus("vqt", 2);
}

// The managers are process-wide instances, so installing the data once for the suite is enough;
// the tests here only read it.
class LOCPositionValuationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { installReferenceData(); }
};

// 1 yesterday at 100, 2 today at 102, open cost 3060.
LOCInvestorPositionModel position(const QString &id, LOCTradeDirectionType direction)
{
    // The open cost is deliberately not what the averages give: 1 * 100 * 10 + 2 * 102 * 10 is
    // 3040, not 3060. That keeps the profit against the averages and the profit by trade apart in
    // the results. The last price of 7 and the option market value of 55 are marks that show
    // whether an update touched the field.
    LOCInvestorPositionModel p;
    p.instrumentId = id;
    p.direction = direction;
    p.yesterdayVolume = 1;
    p.yesterdayAveragePrice = 100.0;
    p.todayVolume = 2;
    p.todayAveragePrice = 102.0;
    p.position = 3;
    p.openCost = 3060.0;
    p.lastPrice = 7.0;
    p.optionMarketValue = 55.0;
    return p;
}

TEST_F(LOCPositionValuationTest, FuturesAndOptionValuationExamples)
{
    struct Case
    {
        const char *id;
        LOCTradeDirectionType direction;
        int volume;
        double price;
        double profit, profitByTrade, marketValue, lastPrice;
    };
    // Long 3 at 101: against the averages 1 * (101 - 100) * 10 + 2 * (101 - 102) * 10 = -10, by
    // trade 3 * 101 * 10 - 3060 = -30; a short flips both signs. For the option, 2 * 5 * 10 gives
    // a market value of 100 and a profit of 100 - 80 = 20, and a short has all three negative.
    // Futures end with a market value of 0, which replaces the 55.
    const Case cases[] = {
        {"vqa2501", LOCTradeDirectionType_Buy, 3, 101.0, -10.0, -30.0, 0.0, 101.0},
        {"vqa2501", LOCTradeDirectionType_Sell, 3, 101.0, 10.0, 30.0, 0.0, 101.0},
        {"vqa2501", LOCTradeDirectionType_Buy, 0, 101.0, 0.0, 0.0, 0.0, 101.0},
        // Options: 2 today at 4.0, open cost 80, valued at 5.0; the last price stays.
        {"vqa2501C100", LOCTradeDirectionType_Buy, 2, 5.0, 20.0, 20.0, 100.0, 7.0},
        {"vqa2501C100", LOCTradeDirectionType_Sell, 2, 5.0, -20.0, -20.0, -100.0, 7.0},
        {"vqa2501C100", LOCTradeDirectionType_Sell, 0, 5.0, 0.0, 0.0, 0.0, 7.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.id).arg(char(c.direction)).arg(c.volume).toStdString());
        LOCInvestorPositionModel p = position(c.id, c.direction);
        const bool option = QString(c.id).contains('C');
        if (option) {
            p.yesterdayVolume = 0;
            p.todayVolume = p.position = 2;
            p.todayAveragePrice = 4.0;
            p.openCost = 80.0;
        }
        // The open cost is left standing, so an emptied position must come out with a profit of 0
        // and not with minus its open cost.
        if (c.volume == 0)
            p.position = p.todayVolume = p.yesterdayVolume = 0;
        // The second position carries another id and must keep its last price of 7 through both
        // kinds of update.
        QList<LOCInvestorPositionModel> book{p, position("vqt2501", LOCTradeDirectionType_Buy)};
        const bool valued = option ? LOCPositionValuation::updateOptionInstrumentPrice(book, c.id, c.price)
                                   : LOCPositionValuation::updateInstrumentPrice(book, c.id, c.price);
        ASSERT_TRUE(valued);
        EXPECT_DOUBLE_EQ(book[0].positionProfit, c.profit);
        EXPECT_DOUBLE_EQ(book[0].positionProfitByTrade, c.profitByTrade);
        EXPECT_DOUBLE_EQ(book[0].optionMarketValue, c.marketValue);
        EXPECT_DOUBLE_EQ(book[0].lastPrice, c.lastPrice);
        EXPECT_DOUBLE_EQ(book[1].lastPrice, 7.0) << "another instrument is left alone";
    }
}

// The open cost is 3000 * 10 * 4123.2 = 123696000, where neighbouring floats lie 8 apart. The
// price rises by 0.2, so both profits are 0.2 * 10 * 3000 = 6000. The small tolerance is there
// because neither price has an exact binary form.
TEST_F(LOCPositionValuationTest, LargeAccountsKeepEveryCurrencyUnit)
{
    // 3000 lots, 120 million of open cost: single precision would lose
    // whole units at this size.
    LOCInvestorPositionModel p = position("vqa2501", LOCTradeDirectionType_Buy);
    p.yesterdayVolume = 0;
    p.todayVolume = p.position = 3000;
    p.todayAveragePrice = 4123.2;
    p.openCost = 3000 * 10 * 4123.2;
    QList<LOCInvestorPositionModel> book{p};
    ASSERT_TRUE(LOCPositionValuation::updateInstrumentPrice(book, "vqa2501", 4123.4));
    EXPECT_NEAR(book[0].positionProfit, 6000.0, 1e-6);
    EXPECT_NEAR(book[0].positionProfitByTrade, 6000.0, 1e-6);
}

TEST_F(LOCPositionValuationTest, PriceBoundsAndMissingReferenceData)
{
    struct Case
    {
        double price;
        bool accepted;
    };
    // Both bounds are exclusive: 0.0001 and 100000000 themselves are refused, the values just
    // inside are taken. Futures and options follow the same range here, so a negative price is
    // refused for both.
    const Case cases[] = {{0.0001, false}, {100000000.0, false}, {0.00011, true}, {99999999.0, true}, {-5, false}};
    for (const Case &c : cases) {
        for (bool option : {false, true}) {
            // Twelve digits keep 99999999 and 100000000 apart in the trace; the default six would
            // print both as 1e+08.
            SCOPED_TRACE(QString("%1 %2").arg(c.price, 0, 'g', 12).arg(option).toStdString());
            const QString id = option ? "vqa2501C100" : "vqa2501";
            QList<LOCInvestorPositionModel> book{position(id, LOCTradeDirectionType_Buy)};
            LogCapture log;
            const bool valued = option ? LOCPositionValuation::updateOptionInstrumentPrice(book, id, c.price)
                                       : LOCPositionValuation::updateInstrumentPrice(book, id, c.price);
            EXPECT_EQ(valued, c.accepted);
            // The text has to match the logged line exactly, including the number format: 'g' with
            // its default precision, so 100000000 appears as 1e+08. Futures and options have
            // different wordings.
            const QString text = QString(option ? "新的价格不正确:%1，不对期权:%2进行持仓更新"
                                                : "新的价格不正确:%1，不对instrumentID:%2进行持仓更新")
                                     .arg(c.price, 0, 'g')
                                     .arg(id);
            EXPECT_EQ(log.count(text), c.accepted ? 0 : 1);
        }
    }
    // With no position to value the answer is false, even for a known instrument and a good price.
    QList<LOCInvestorPositionModel> empty;
    EXPECT_FALSE(LOCPositionValuation::updateInstrumentPrice(empty, "vqa2501", 100.0));

    LogCapture log;
    // "vqz2501" is not among the installed instruments, so there is no multiple to value it with.
    // The call reports that once, returns false and leaves the last price at 7.
    QList<LOCInvestorPositionModel> unknown{position("vqz2501", LOCTradeDirectionType_Buy)};
    EXPECT_FALSE(LOCPositionValuation::updateInstrumentPrice(unknown, "vqz2501", 100.0));
    EXPECT_EQ(log.count("无法获取合约:vqz2501的基本数据"), 1);
    EXPECT_DOUBLE_EQ(unknown[0].lastPrice, 7.0);
}

TEST_F(LOCPositionValuationTest, AvailableFundsByTheBrokersAlgorithm)
{
    struct Case
    {
        char algorithm;
        double floating;
        double available;
    };
    // Equity 100000 + floating; margin 20000; frozen 100 + 200 + 300.
    const Case cases[] = {
        {'1', 500, 79900}, {'1', -500, 78900}, {'2', 500, 79400}, {'2', -500, 78900},
        {'3', 500, 79900}, {'3', -500, 79400}, {'4', 500, 79400}, {'4', -500, 79400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.algorithm).arg(c.floating).toStdString());
        // The floating amount is set directly, without repricing, so the account sums can be
        // checked on their own. The 55 this future keeps from position() is why the option market
        // value below comes to 250 + 55.
        LOCInvestorPositionModel future = position("vqa2501", LOCTradeDirectionType_Buy);
        future.positionProfit = c.floating;
        // Options count in the account's floating profit, not in its equity.
        LOCInvestorPositionModel option = position("vqa2501C100", LOCTradeDirectionType_Buy);
        option.positionProfit = 1000.0;
        option.optionMarketValue = 250.0;
        LOCTradingAccountModel account;
        // Static equity 99000 + close profit 1500 - commission 700 + cash in 200 makes the 100000
        // that the floating profit is added to.
        account.staticEquity = 99000.0;
        account.closeProfit = 1500.0;
        account.commission = 700.0;
        account.cashIn = 200.0;
        account.currMargin = 20000.0;
        account.frozenCommission = 100.0;
        account.frozenMargin = 200.0;
        account.frozenCash = 300.0;
        LOCPositionValuation::recalculateTradingAccount(account, {future, option}, {}, c.algorithm);
        // The option's 1000 appears in this sum, but not in the dynamic equity nor in the
        // available funds below.
        EXPECT_DOUBLE_EQ(account.positionProfit, c.floating + 1000.0);
        EXPECT_DOUBLE_EQ(account.optionMarketValue, 250.0 + 55.0);
        EXPECT_DOUBLE_EQ(account.dynamicEquity, 100000.0 + c.floating);
        EXPECT_TRUE(account.hasRiskRatio);
        EXPECT_DOUBLE_EQ(account.riskRatio, 20000.0 / (100000.0 + c.floating));
        EXPECT_DOUBLE_EQ(account.available, c.available);
    }
}

TEST_F(LOCPositionValuationTest, ExchangeRatesAndAnAccountWithoutEquity)
{
    LOCInstrumentExchangeRate usd;
    usd.instrumentKey = "CL.NYMEX";
    usd.exchangeRate = 7.0;
    // A second entry under the same key: the first one in the list has to win, giving 7 and not 9.
    // The key must match in full, so "CL" finds nothing and falls back to a rate of 1.
    LOCInstrumentExchangeRate shadowed = usd;
    shadowed.exchangeRate = 9.0;
    const QList<LOCInstrumentExchangeRate> rates{usd, shadowed};
    EXPECT_DOUBLE_EQ(LOCPositionValuation::getInstrumentExchangeRate(rates, "CL.NYMEX"), 7.0);
    EXPECT_DOUBLE_EQ(LOCPositionValuation::getInstrumentExchangeRate(rates, "CL"), 1.0);

    // The loss of 100 becomes -700 at the rate of 7 and uses up the static equity of 700 exactly.
    // With an equity of 0 there is nothing to divide the margin by, so the ratio stays 0 and is
    // flagged as absent, while the available funds still go down to 0 - 50.
    LOCInvestorPositionModel crude = position("CL.NYMEX", LOCTradeDirectionType_Buy);
    crude.positionProfit = -100.0;
    LOCTradingAccountModel account;
    account.staticEquity = 700.0;
    account.currMargin = 50.0;
    LOCPositionValuation::recalculateTradingAccount(account, {crude}, rates, '1');
    EXPECT_DOUBLE_EQ(account.positionProfit, -700.0);
    EXPECT_DOUBLE_EQ(account.dynamicEquity, 0.0);
    EXPECT_FALSE(account.hasRiskRatio);
    EXPECT_DOUBLE_EQ(account.riskRatio, 0.0);
    EXPECT_DOUBLE_EQ(account.available, -50.0);
}

TEST_F(LOCPositionValuationTest, SettlementPriceOnlyWhenTheMarketIsKnownClosed)
{
    struct Case
    {
        const char *id;
        double last, settlement, price;
    };
    // Two conditions must hold together: the product's status says closed, and the settlement
    // price is usable. The closed "vqc2501" takes 3500, but falls back to the last price of 3400
    // when the settlement price is 0.5.
    const Case cases[] = {
        {"vqc2501", 3400, 3500, 3500},
        {"vqc2501", 3400, 0.5, 3400},
        // The absent mark is no settlement price.
        {"vqc2501", 3400, 1e8, 3400},
        {"vqt2501", 3400, 3500, 3400},
        // No status pushed yet: unknown, not closed.
        {"vqa2501", 3400, 3500, 3400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_DOUBLE_EQ(LOCPositionValuation::valuationPrice(c.id, c.last, c.settlement), c.price);
    }
}

// A quote built without a settlement price carries the absent mark, as the steps below rely on for
// "vqc2501".
InstrumentQuoteModel quote(const QString &id, float last, float settlement = InstrumentQuoteModel::absentPrice)
{
    InstrumentQuoteModel q;
    q.instrumentID = id;
    q.lastPrice = last;
    q.settlementPrice = settlement;
    return q;
}

TEST_F(LOCPositionValuationTest, QuotesIntoTheCache)
{
    LOCPositionValuation valuation;
    // "VQA2501" is registered in capitals while its quotes come in lower case, so the match must
    // ignore case. "vqb2501" is left out on purpose.
    const QStringList registered{"VQA2501", "vqc2501", "vqa2501C100", "SP vqa2501&vqa2505"};
    struct Step
    {
        InstrumentQuoteModel quote;
        bool taken;
        double price;
        bool option;
    };
    // The order of the steps matters. After 3400 a move to 3400.01 is too small to be taken, while
    // 3401 is. The second "vqc2501" quote has no settlement price, yet is still valued at the
    // cached 3500. An option quote is taken again at an unchanged price, and the spread may go
    // negative but not repeat.
    const Step steps[] = {
        {quote("vqa2501", 3400), true, 3400, false},
        {quote("vqa2501", 3400.01f), false, 0, false},
        {quote("vqa2501", 3401), true, 3401, false},
        // An absent price is no price: the cache keeps the last one.
        {quote("vqa2501", 1e8f), false, 0, false},
        {quote("vqa2501", 0.0f), false, 0, false},
        {quote("vqb2501", 3401), false, 0, false},
        {quote("vqc2501", 3400, 3500), true, 3500, false},
        {quote("vqc2501", 3390), true, 3500, false},
        {quote("vqa2501C100", 5.0f), true, 5.0, true},
        {quote("vqa2501C100", 5.0f), true, 5.0, true},
        {quote("SP vqa2501&vqa2505", -3.0f), true, -3.0, false},
        {quote("SP vqa2501&vqa2505", -3.0f), false, 0, false},
        {quote("SP vqa2501&vqa2505", 2.0f), true, 2.0, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(QString("%1 %2").arg(s.quote.instrumentID).arg(s.quote.lastPrice).toStdString());
        double price = 0;
        bool option = false;
        EXPECT_EQ(valuation.takeQuote(s.quote, registered, &price, &option), s.taken);
        // The outputs are compared just for quotes that were taken; for the others the table's
        // price and option flag are fillers.
        if (s.taken) {
            EXPECT_DOUBLE_EQ(price, s.price);
            EXPECT_EQ(option, s.option);
        }
    }
    // The absent price and the 0 that came after 3401 must not have replaced it in the cache.
    EXPECT_DOUBLE_EQ(valuation.quoteCache.value("vqa2501").lastPrice, 3401.0);
    EXPECT_DOUBLE_EQ(valuation.quoteCache.value("vqc2501").settlementPrice, 3500.0);
}

// A quote's float values the positions as the decimal it stands for: 60
// long at 3390.6 (multiple 10) and a last price of 3398.6f, which widened
// is 3398.60009765625 and would make the profit 4800.06.
TEST_F(LOCPositionValuationTest, QuotePricesValueAsTheDecimalsTheyStandFor)
{
    LOCPositionValuation valuation;
    double price = 0;
    bool option = false;
    ASSERT_TRUE(valuation.takeQuote(quote("vqt2501", 3398.6f), {"vqt2501"}, &price, &option));
    // Exact equality is intended: a price merely widened from float would differ from 3398.6 by
    // about 0.0001, which 600 units turn into 0.06.
    EXPECT_EQ(price, 3398.6);
    LOCInvestorPositionModel held;
    held.instrumentId = "vqt2501";
    held.direction = LOCTradeDirectionType_Buy;
    held.yesterdayVolume = 60;
    held.yesterdayAveragePrice = 3390.6;
    held.position = 60;
    held.openCost = 3390.6 * 60 * 10;
    QList<LOCInvestorPositionModel> positions{held};
    ASSERT_TRUE(LOCPositionValuation::updateInstrumentPrice(positions, "vqt2501", price));
    // (3398.6 - 3390.6) * 60 * 10 = 4800. Comparing the formatted amount checks what two decimals
    // show and leaves out the tiny rounding of the double arithmetic.
    EXPECT_EQ(MoneyText::amount(positions.first().positionProfit), "4800.00");
    EXPECT_EQ(MoneyText::amount(positions.first().positionProfitByTrade), "4800.00");
}

} // namespace
