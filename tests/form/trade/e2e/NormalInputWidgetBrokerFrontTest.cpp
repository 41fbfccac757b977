#include "form/trade/NormalInputWidget.h"

#include "form/trade/OrderEntryBrokerFixture.h"

#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QThreadPool>

// The standard order-entry widget beside two accounts logged in at the
// simulated broker front: the margin and commission rates come from the
// front, once per account and product (margin) or instrument (commission),
// and the maxima and estimates follow from them. The front's rates: margin
// 10 % by money on both sides, commission 0.01 % by money; multiple 10.
class NormalInputWidgetBrokerFrontTest : public OrderEntryBrokerFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QList<InstrumentModel> list = frontInstruments();
        InstrumentModel rb2409 = list.front();
        rb2409.instrumentID = "rb2409";
        list.append(rb2409);
        calls.quotes.insert("rb2405", testQuote("rb2405", 3499, 3500, 3501));
        calls.quotes.insert("rb2409", testQuote("rb2409", 3599, 3600, 3601));
        // Rebar's continuous contract, the market server's series of its
        // main month, which no broker lists.
        InstrumentModel continuous = list.front();
        continuous.instrumentID = "rb888";
        continuous.productClass = "888";
        list.append(continuous);
        instruments.setInstruments(list);
        calls.quotes.insert("rb888", testQuote("rb888", 3699, 3700, 3701));
        accounts = {demoAccount(1, 1), account(2, 1, "880002")};
        setUpAccounts();
    }

    void select(const QString &id)
    {
        QSignalSpy finished(widget.get(), &NormalInputWidget::quoteJobFinished);
        ASSERT_TRUE(widget->setCurrentInstrument(id, -1));
        ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
    }

    bool loaded() const
    {
        for (const MarginRateCacheItem &item : widget->marginRateCache())
            if (item.state != MarginRateCacheItem::Loaded)
                return false;
        for (const CommissionRateCacheItem &item : widget->commissionRateCache())
            if (item.state != CommissionRateCacheItem::Loaded)
                return false;
        return true;
    }

    QString text(const char *name) const { return widget->findChild<QLabel *>(name)->text(); }

    // Both accounts logged in with their statements confirmed, their funds
    // in, and the demo account's positions.
    void logInBoth()
    {
        logInAccounts();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitFor([&] {
            for (const AccountModel &account : accounts) {
                const std::optional<TraderData> data = traderData->findTraderDataByID(QString::number(account.id));
                if (!data || data->status != TraderStatus_Normal || data->tradingAccount.available <= 0
                    || (account.id == 1 && data->positions.isEmpty()))
                    return false;
            }
            return true;
        }, 15000));
    }

    // The instruments the front was asked the rates of.
    QStringList askedRates() const
    {
        QStringList asked;
        for (const char *request : {"ReqQryInstrumentMarginRate", "ReqQryInstrumentCommissionRate"}) {
            for (const QJsonObject &received : front.received(request))
                asked << received.value("record").toObject().value("InstrumentID").toString();
        }
        return asked;
    }

    double available(qint64 id) const
    {
        return traderData->findTraderDataByID(QString::number(id))->tradingAccount.available;
    }
};

TEST_F(NormalInputWidgetBrokerFrontTest, RatesFromTheFrontOnceAndWorkedNumbers)
{
    logInBoth();
    if (HasFatalFailure())
        return;

    makeWidget();
    widget->findChild<QSpinBox *>("spnVolumeInput")->setValue(2);
    select("rb2405");
    ASSERT_TRUE(waitFor([&] { return widget->marginRateCache().size() == 2 && loaded(); }, 15000));

    // The first account holds 3 long from yesterday; the second nothing.
    EXPECT_EQ(text("lblLongCloseMax"), "<=3");
    EXPECT_EQ(text("lblShortCloseMax"), "<=0");
    // Buy at the ask 3500: 3500 a contract; sell at the bid 3499: 3499.
    const auto expected = [&](double price) {
        return QStringLiteral("<=%1").arg(int(available(1) / (price * 10 * 0.1)) + int(available(2) / (price * 10 * 0.1)));
    };
    EXPECT_EQ(text("lblBuyOpenMax"), expected(3500));
    EXPECT_EQ(text("lblSellOpenMax"), expected(3499));
    // Two contracts at the last price 3501.
    ASSERT_TRUE(waitFor([&] { return text("labelMargin") == "7002.00"; }));
    EXPECT_EQ(text("labelCommission"), "7.00");

    // Another instrument of the same product asks only for its commission.
    select("rb2409");
    ASSERT_TRUE(waitFor([&] { return widget->commissionRateCache().size() == 4 && loaded(); }, 15000));
    EXPECT_EQ(widget->marginRateCache().size(), 2);
    EXPECT_EQ(front.received("ReqQryInstrumentMarginRate").size(), 2);
    EXPECT_EQ(front.received("ReqQryInstrumentCommissionRate").size(), 4);
    ASSERT_TRUE(waitFor([&] { return text("labelMargin") == "7202.00"; }));
}

// A continuous contract is no broker's instrument: the entry on it asks no
// account for its rates and shows no estimate, where the month before it
// left its own margin, commission and open maxima standing; a month the
// broker lists is asked as ever.
TEST_F(NormalInputWidgetBrokerFrontTest, AContinuousContractAsksNoBrokerAndShowsNoEstimate)
{
    logInBoth();
    if (HasFatalFailure())
        return;
    makeWidget();
    select("rb2405");
    ASSERT_TRUE(waitFor([&] { return widget->marginRateCache().size() == 2 && loaded(); }, 15000));
    ASSERT_TRUE(waitFor([&] { return text("labelMargin") == "3501.00"; }));
    ASSERT_EQ(text("labelCommission"), "3.50");
    ASSERT_NE(text("lblBuyOpenMax"), "<=—");

    select("rb888");
    EXPECT_EQ(text("lblBuyOpenMax"), "<=—");
    EXPECT_EQ(text("lblSellOpenMax"), "<=—");
    EXPECT_EQ(text("labelMargin"), "—");
    EXPECT_EQ(text("labelCommission"), "—");
    EXPECT_EQ(text("labelCurrencyID"), "");
    EXPECT_EQ(widget->marginRateCache().size(), 2);
    EXPECT_EQ(widget->commissionRateCache().size(), 2);

    // The unit sends its queries in the order they came: once the next
    // month's answers are in, a query for the continuous contract would
    // have reached the front before them.
    select("rb2409");
    ASSERT_TRUE(waitFor([&] { return widget->commissionRateCache().size() == 4 && loaded(); }, 15000));
    EXPECT_TRUE(askedRates().contains("rb2409")) << askedRates().join(',').toStdString();
    EXPECT_FALSE(askedRates().contains("rb888")) << askedRates().join(',').toStdString();
}
