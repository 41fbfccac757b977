#include "PositionPanelBrokerFront.h"

#include "manager/market/MarketManager.h"
#include "model/QuoteServerStatusModel.h"

#include <QTableWidget>

#include <cmath>

namespace {

// The front stays connected into the next trading day, and the market-data
// side's new day has the unit ask the broker: the account's lots of the day
// before are all yesterday's then, in the books the panel closes from.
class PositionDayChangeBrokerFrontTest : public PositionPanelBrokerFrontTest
{
protected:
    // The row of the account's long rebar once it holds those lots.
    int longRebarRow(int position, int today)
    {
        for (int r = 0; r < panel->rows().size(); ++r) {
            const LOCInvestorPositionModel &p = panel->rows().at(r).position;
            if (p.instrumentId == "rb2405" && p.direction == LOCTradeDirectionType_Buy && p.position == position
                && p.todayVolume == today)
                return r;
        }
        return -1;
    }

    double frontPreBalance() { return frontBooks().value("funds").toObject().value("PreBalance").toDouble(); }

    QStringList sentOffsets()
    {
        QStringList offsets;
        for (const QJsonObject &request : front.received("ReqOrderInsert")) {
            const QJsonObject record = request.value("record").toObject();
            offsets << record.value("CombOffsetFlag").toString() + " "
                           + QString::number(record.value("VolumeTotalOriginal").toInt());
        }
        return offsets;
    }
};

// 平100% on the new day closes the 5 lots (3 held before, 2 bought the day
// before) as yesterday's with one close, which the front takes: a close-today
// of the 2 would be refused "平今仓位不足". The day's static equity is the
// balance the front starts the new day from, the commission of the 2 taken.
TEST_F(PositionDayChangeBrokerFrontTest, PercentCloseOnTheNewDayClosesTheLotsOfTheDayBeforeAsYesterdays)
{
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    place(unit, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3900, 2);
    ASSERT_TRUE(waitFor([&] { return frontLongRb() == 5; }, 15000));
    ASSERT_TRUE(waitFor([&] { return longRebarRow(5, 2) >= 0; }, 15000));
    panel->dataTable()->setCurrentCell(longRebarRow(5, 2), 1);
    const double dayBefore = frontPreBalance();

    const QString nextDay = front.control("next-day").mid(3);
    QuoteServerStatusModel status;
    status.tradingDay = nextDay;
    emit MarketManager::instance()->signalQuoteServerStatus(status);
    ASSERT_TRUE(waitFor([&] { return manager->tradingDayOf(QStringLiteral("1")) == nextDay.toInt(); }, 15000));
    EXPECT_TRUE(waitFor([&] { return longRebarRow(5, 0) >= 0; }, 15000));
    const double newDay = frontPreBalance();
    EXPECT_LT(newDay, dayBefore);
    EXPECT_TRUE(waitFor([&] {
        const TraderData account = *traderData->findTraderDataByID(QStringLiteral("1"));
        return account.tradingAccount.tradingDay == nextDay
            && std::abs(account.tradingAccount.staticEquity - newDay) < 0.005;
    })) << traderData->findTraderDataByID(QStringLiteral("1"))->tradingAccount.staticEquity << " against the front's "
        << newDay;

    // The new day's statement, confirmed as at a login of the day.
    ASSERT_TRUE(waitFor([&] { return unit->statement().settlementConfirmRequired(); }));
    confirmSettlement(unit);
    ASSERT_TRUE(waitFor([&] { return !traderData->findTraderDataByID(QStringLiteral("1"))->settlementUnconfirmed; }));

    const int sent = front.received("ReqOrderInsert").size();
    logs.clear();
    panel->closePositionPercent(100);
    EXPECT_EQ(logs.filter("开始平").join("\n").toStdString(), "1 账号880001开始平仓单。rb2405 卖 平仓 3900 5");
    ASSERT_TRUE(waitFor([&] { return frontLongRb() == 0; }, 15000)) << logs.join("\n").toStdString();
    EXPECT_EQ(sentOffsets().mid(sent), QStringList{"1 5"});
    EXPECT_TRUE(logs.filter(QStringLiteral("服务器端错误")).isEmpty()) << logs.join("\n").toStdString();
}

} // namespace
