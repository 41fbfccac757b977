#include "form/trade/MiniInputWidget.h"

#include "form/trade/OrderEntryBrokerFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QJsonObject>

// The compact order widget of a chart at the simulated broker front, with
// the demo account that holds 3 rebar long from yesterday.
class MiniInputWidgetBrokerFrontTest : public OrderEntryBrokerFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        instruments.setInstruments(frontInstruments());
        logInDemoAccount();
        if (HasFatalFailure())
            return;
        mini = std::make_unique<MiniInputWidget>(
            nullptr, OrderEntryContext{&market, &instruments, &products, &combinations, traderData.get(),
                                       manager.get(), {}, {}});
        mini->askYesNo = [this](const QString &text) {
            asked << text;
            return true;
        };
        mini->addLog = [this](int level, const QString &text) { logs << QString("%1 %2").arg(level).arg(text); };
        mini->currentInstrument = frontInstruments().front();
        mini->currentQuote = testQuote("rb2405", 3999, 4001, 4000);
    }

    void TearDown() override
    {
        mini.reset();
        OrderEntryBrokerFixture::TearDown();
    }

    std::unique_ptr<MiniInputWidget> mini;
    QStringList asked;
    QStringList logs;
};

TEST_F(MiniInputWidgetBrokerFrontTest, CloseAllSendsTheYesterdayContractsAsCloseYesterday)
{
    mini->updateCloseVolumeLabels();
    EXPECT_EQ(mini->closeAllButton()->text(), "全平: 3");
    mini->closeAll();
    ASSERT_TRUE(waitFor([&] { return front.received("ReqOrderInsert").size() == 1; }, 15000))
        << asked.join('|').toStdString() << logs.join('|').toStdString();
    EXPECT_EQ(asked, QStringList{"账号:880001 rb2405 卖出 平昨 3手\n 价格:3999 投机，确认下单？"});
    const QJsonObject record = front.received("ReqOrderInsert").first().value("record").toObject();
    EXPECT_EQ(record.value("Direction").toString(), "1");
    EXPECT_EQ(record.value("CombOffsetFlag").toString().left(1), "4");
    EXPECT_EQ(record.value("VolumeTotalOriginal").toInt(), 3);
    EXPECT_DOUBLE_EQ(record.value("LimitPrice").toDouble(), 3999);
}

TEST_F(MiniInputWidgetBrokerFrontTest, CancelAllCancelsTheWorkingOrdersOfTheInstrument)
{
    mini->priceBox()->setEditText("3800");
    mini->buyOpen();
    ASSERT_TRUE(waitFor([&] { return front.received("ReqOrderInsert").size() == 1; }, 15000))
        << asked.join('|').toStdString() << logs.join('|').toStdString();
    const auto working = [&] {
        const std::optional<TraderData> data = traderData->findTraderDataByID("1");
        int count = 0;
        for (const LOCOrderModel &order : data->orders)
            count += order.instrumentId == "rb2405" && order.status == LOCTradeOrderStatusType_NoTrade;
        return count;
    };
    ASSERT_TRUE(waitFor([&] { return working() == 1; }, 15000));

    asked.clear();
    mini->cancelAll();
    ASSERT_TRUE(waitFor([&] { return front.received("ReqOrderAction").size() == 1; }, 15000));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(waitFor([&] { return working() == 0; }, 15000));
}

// A continuous contract is the market server's series, no broker's
// instrument: the panel on it asks no account for its margin rate (a broker
// answers "找不到合约" and the unit logs four error lines each time), while a
// month the broker lists is still asked.
TEST_F(MiniInputWidgetBrokerFrontTest, AContinuousContractAsksNoBrokerForItsMarginRate)
{
    InstrumentModel continuous;
    continuous.instrumentID = "jd888";
    continuous.productID = "jd";
    continuous.exchange = "DCE";
    continuous.productClass = "888";
    continuous.volumeMultiple = 10;
    instruments.setInstruments(frontInstruments() << continuous);
    bool found = false;
    const InstrumentModel listed = instruments.getInstrument("jd888", &found);
    ASSERT_TRUE(found);
    ASSERT_EQ(listed.category, InstrumentModel::ContinuousMain);

    mini->setCurrentInstrument(listed);
    mini->setCurrentQuote(testQuote("jd888", 4100, 4102, 4101));
    mini->updateOpenVolumeLabels();
    EXPECT_TRUE(mini->marginEntries().isEmpty());
    EXPECT_EQ(mini->buyOpenLabel()->text(), "可开:-");
    EXPECT_EQ(mini->sellOpenLabel()->text(), "可开:-");

    // The unit sends its queries in the order they came: once the month's
    // answer is in, a query for the continuous contract would have reached
    // the front before it.
    mini->setCurrentInstrument(frontInstruments().front());
    mini->setCurrentQuote(testQuote("rb2405", 3999, 4001, 4000));
    mini->updateOpenVolumeLabels();
    ASSERT_TRUE(waitFor([&] {
        return mini->marginEntries().size() == 1 && mini->marginEntries().front().state != MarginQueryEntry::Asked;
    }, 15000));
    EXPECT_EQ(mini->marginEntries().front().state, MarginQueryEntry::Answered);
    QStringList asked;
    for (const QJsonObject &request : front.received("ReqQryInstrumentMarginRate"))
        asked << request.value("record").toObject().value("InstrumentID").toString();
    EXPECT_TRUE(asked.contains("rb2405")) << asked.join(',').toStdString();
    EXPECT_FALSE(asked.contains("jd888")) << asked.join(',').toStdString();
    EXPECT_NE(mini->buyOpenLabel()->text(), "可开:-");
}
