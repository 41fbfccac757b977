#include "PositionPanelBrokerFront.h"

#include <QJsonObject>
#include <QPushButton>
#include <QTest>

namespace {

// 9999/880001 holds 3 lots of rb2405 of yesterday and 2 of m2405 short.
// "一键清仓" is clicked; between the clear's plan and its sends another
// terminal of the account closes 1 of the 3 rebar lots, so the broker
// refuses the close of 3 whole ("CTP:平昨仓位不足") and 2 lots stay open.
// The clear sends nothing again (the trader decides), and says which
// account, instrument and side still hold how many lots, and why: in the
// log view and in a box.
TEST_F(PositionPanelBrokerFrontTest, LotsAClearCouldNotCloseAreNamed)
{
    prices = {{"m2405", 3131}};
    for (const char *control : {"set-price rb2405 3900", "set-price m2405 3131"})
        ASSERT_TRUE(front.control(control).startsWith("OK")) << control;
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    const auto booked = [&](const QString &instrumentId, LOCTradeDirectionType direction) {
        int lots = 0;
        for (const LOCInvestorPositionModel &p : traderData->getAccount("1")->positions)
            lots += p.instrumentId == instrumentId && p.direction == direction ? p.position : 0;
        return lots;
    };
    ASSERT_TRUE(waitFor([&] {
        return booked("rb2405", LOCTradeDirectionType_Buy) == 3 && booked("m2405", LOCTradeDirectionType_Sell) == 2;
    }, 15000));

    ASSERT_TRUE(front.control("close-elsewhere 9999 880001 rb2405 long 1 ReqOrderInsert").startsWith("OK"));
    const int mark = front.received("ReqOrderInsert").size();
    logs.clear();

    QTest::mouseClick(panel->findChild<QPushButton *>("btnClearStorage"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }, 15000)) << logs.join("\n").toStdString();
    const QString named = "账户880001 合约rb2405 多头 仍有2手未平：平仓3手被拒绝：CTP:平昨仓位不足";
    EXPECT_EQ(boxes, QStringList{"一键清仓|以下持仓一键清仓未能平仓：\n" + named});
    EXPECT_EQ(logs.filter("一键清仓未能平仓"), QStringList{"3 一键清仓未能平仓：" + named})
        << logs.join("\n").toStdString();
    EXPECT_TRUE(logs.filter("未得到回报").isEmpty()) << logs.join("\n").toStdString();

    // The closes went once: the short m2405 closed, the rebar refused and
    // not sent again; the front holds the 2 lots the trader was told of.
    QStringList inserts;
    for (const QJsonObject &request : front.received("ReqOrderInsert").mid(mark)) {
        const QJsonObject r = request.value("record").toObject();
        inserts << QString("%1 %2 %3")
                       .arg(r.value("InstrumentID").toString(), r.value("CombOffsetFlag").toString())
                       .arg(r.value("VolumeTotalOriginal").toInt());
    }
    inserts.sort();
    EXPECT_EQ(inserts, (QStringList{"m2405 1 2", "rb2405 1 3"}));
    ASSERT_TRUE(waitFor([&] { return frontHeld("m2405", "3") == 0; }, 15000));
    EXPECT_EQ(frontLongRb(), 2);
    EXPECT_EQ(booked("rb2405", LOCTradeDirectionType_Buy), 2);
}

// A broker that answers no close: the clear does not wait past its limit;
// the closes it sent are named as unanswered, and nothing is said of lots
// whose close may yet be taken.
TEST_F(PositionPanelBrokerFrontTest, ClosesLeftUnansweredAreNamedAtTheLimit)
{
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_TRUE(waitFor([&] { return frontLongRb() == 3 && !traderData->getAccount("1")->positions.isEmpty(); },
                        15000));
    TradePanelServices services = panelServices;
    services.clearCloseAnswerLimitMs = 1500;
    PositionPanelWidget clearing(nullptr, services);
    clearing.resize(900, 400);
    clearing.show();
    ASSERT_TRUE(front.control("silence ReqOrderInsert on").startsWith("OK"));
    logs.clear();

    QTest::mouseClick(clearing.findChild<QPushButton *>("btnClearStorage"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !logs.filter("未得到回报").isEmpty(); }, 15000)) << logs.join("\n").toStdString();
    const QStringList unanswered = logs.filter("未得到回报");
    ASSERT_EQ(unanswered.size(), 1);
    // The closes of rb2405 and m2405, each by its key.
    EXPECT_TRUE(unanswered.first().startsWith("2 一键清仓的平仓单880001(")) << unanswered.first().toStdString();
    EXPECT_TRUE(unanswered.first().endsWith(")未得到回报，请核对持仓")) << unanswered.first().toStdString();
    EXPECT_EQ(unanswered.first().count("880001("), 2) << unanswered.first().toStdString();
    EXPECT_TRUE(logs.filter("一键清仓未能平仓").isEmpty()) << logs.join("\n").toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
    ASSERT_TRUE(front.control("silence ReqOrderInsert off").startsWith("OK"));
}

} // namespace
