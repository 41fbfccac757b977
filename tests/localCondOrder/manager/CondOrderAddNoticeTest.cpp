// An order added is announced once its row is stored, never before: an
// order the database refused (a full disk, another program holding it past
// the busy wait) is never placed, and the trader reads so at once in the
// log view and a notice, whoever added it (a dialog, the automatic stops).
#include "AddRefusalCases.h"
#include "AutoStopLossEngineFixture.h"

#include "db/ShortBusyWait.h"
#include "support/LogCapture.h"
#include "support/UserTextCapture.h"

using Types = TraderDataManagerTypes;

namespace {

const QString stopWords = QStringLiteral("用户添加持仓条件单：合约：rb2405 ;当 最新价 小于等于 3400 时 卖 平仓 1 手，账号：880001");
const QString stopRefused =
    QStringLiteral("价格条件单未能写入本地数据库，未添加，不会触发：合约：rb2405 ;当 最新价 小于等于 3400 时 卖 平仓 1 手，账号：880001");

} // namespace

TEST_F(PriceCondEngineTest, AnOrderIsAnnouncedOnceStoredAndOneRefusedIsToldNotPlaced)
{
    UserTextCapture user;
    startEngine();
    engine->startPriceCondOrderThread();
    drain();
    for (const AddRefusal &c : addRefusals()) {
        SCOPED_TRACE(c.name);
        user.clear();
        {
            RefusedAdds refusing(c, databasePath(), QStringLiteral("LocalPriceCond"));
            emit engine->signalAddAnnouncedPriceCondOrderModel(baseOrder(), stopWords);
            EXPECT_EQ(user.notices(stopRefused, 1), 1);
            EXPECT_EQ(user.shown(stopRefused, 1), 1);
        }
        drain();
        EXPECT_EQ(user.shown(stopWords), 0);
        EXPECT_TRUE(snapshot(added).empty());
        EXPECT_EQ(sqlite("select count(*) from LocalPriceCond"), "0");
        // The price goes through where it stood: nothing watches it.
        push(quote(3390));
        EXPECT_TRUE(port.inserts().empty());
    }

    user.clear();
    emit engine->signalAddAnnouncedPriceCondOrderModel(baseOrder(), stopWords);
    EXPECT_EQ(user.shown(stopWords, 1), 1);
    drain();
    ASSERT_EQ(snapshot(added).size(), 1u);
    EXPECT_EQ(sqlite("select count(*) from LocalPriceCond"), "1");
    EXPECT_EQ(user.notices(stopRefused), 0);
    push(quote(3390));
    EXPECT_EQ(port.inserts().size(), 1u);
}

// The automatic stops say "自动止盈止损条件单：…" of the stops the price engine
// stored, made of an opening fill or of a position; of one it refused the
// trader reads that it was not placed, and of a working stop whose rewrite
// for the changed position it refused, that it works on as it was.
TEST_F(AutoStopLossEngineTest, AutomaticStopsAreAnnouncedOnceStoredAndRefusalsTold)
{
    UserTextCapture user;
    engine->startPriceCondOrderThread();
    drain();
    const QString announced = QStringLiteral("自动止盈止损条件单：");
    const QString refused = QStringLiteral("价格条件单未能写入本地数据库，未添加，不会触发：");
    const auto stopsOf = [](const QString &instrument) {
        QStringList found;
        for (const LocalPriceCondOrderModel &order : storedStops()) {
            if (order.instrumentId == instrument)
                found << describe(order);
        }
        return found;
    };

    // Per fill.
    configure("m", detail(5, 0, 0, 0, 2));
    const QString ofFill = QStringLiteral("合约：m2405 ;当 最新价 小于等于 3995 时 卖 平仓 1 手，账号：880001");
    {
        RefusedAdds refusing(addRefusals().front(), databasePath(), QStringLiteral("LocalPriceCond"));
        trade(fill("m2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 4000, 1));
        EXPECT_EQ(user.notices(refused + ofFill, 1), 1);
    }
    EXPECT_EQ(user.shown(announced), 0);
    EXPECT_TRUE(stopsOf("m2405").isEmpty());
    trade(fill("m2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 4000, 1));
    EXPECT_EQ(user.shown(announced + ofFill, 1), 1);
    EXPECT_EQ(stopsOf("m2405"), QStringList{"1 1 1 <= 0 3995"});
    EXPECT_EQ(user.notices(refused), 1);

    // Of a position: added, then rewritten as it grows.
    configure("rb", detail(5, 0));
    user.clear();
    {
        RefusedAdds refusing(addRefusals().front(), databasePath(), QStringLiteral("LocalPriceCond"));
        changePosition(position("rb2405", LOCTradeDirectionType_Buy, 1, 0, 4000, 0));
        EXPECT_EQ(user.notices(refused + QStringLiteral("合约：rb2405 ;当 最新价 小于等于 3995 时 卖 平今 1 手，账号：880001"), 1),
                  1);
    }
    EXPECT_EQ(user.shown(announced), 0);
    EXPECT_TRUE(stopsOf("rb2405").isEmpty());
    changePosition(position("rb2405", LOCTradeDirectionType_Buy, 1, 0, 4000, 0));
    EXPECT_EQ(user.shown(announced + QStringLiteral("合约：rb2405 ;当 最新价 小于等于 3995 时 卖 平仓 1 手，账号：880001"), 1), 1);
    EXPECT_EQ(stopsOf("rb2405"), QStringList{"1 3 1 <= 0 3995"});

    user.clear();
    sqlite("create trigger refuseRewrite before update on LocalPriceCond begin select raise(abort, 'disk full'); end;");
    changePosition(position("rb2405", LOCTradeDirectionType_Buy, 2, 0, 4000, 0), Types::PositionChangeType_Update);
    const int id = sqlite("select id from LocalPriceCond where INSTRUMENTID = 'rb2405'").toInt();
    EXPECT_EQ(user.notices(QStringLiteral("自动止盈止损条件单ID:%1 未能按持仓变化写入本地数据库，仍按原条件工作；未写入的条件："
                                          "合约：rb2405 ;当 最新价 小于等于 3995 时 卖 平今 2 手，账号：880001")
                               .arg(id),
                           1),
              1);
    sqlite("drop trigger refuseRewrite");
    EXPECT_EQ(user.shown(announced), 0);
    EXPECT_EQ(stopsOf("rb2405"), QStringList{"1 3 1 <= 0 3995"});
    changePosition(position("rb2405", LOCTradeDirectionType_Buy, 2, 0, 4000, 0), Types::PositionChangeType_Update);
    EXPECT_EQ(user.shown(announced + QStringLiteral("合约：rb2405 ;当 最新价 小于等于 3995 时 卖 平仓 2 手，账号：880001"), 1), 1);
    EXPECT_EQ(stopsOf("rb2405"), QStringList{"1 3 2 <= 0 3995"});
}

// The orders of one trader action (a price order for three accounts) cost
// one busy wait while another program holds the database: one insert is
// refused, the other two at once with the same words; each notice names its
// order and what held the database.
TEST_F(PriceCondEngineTest, OrdersOfOneActionWaitOnceOnAHeldDatabase)
{
    UserTextCapture user;
    startEngine();
    engine->startPriceCondOrderThread();
    drain();
    QList<LocalPriceCondOrderModel> orders;
    for (const char *account : {"880001", "880002", "880003"}) {
        LocalPriceCondOrderModel order = baseOrder();
        order.accountName = QString::fromLatin1(account);
        orders.append(order);
    }
    ShortBusyWait shortWait;
    const QString held = QStringLiteral("；本地数据库正被其他程序占用，请关闭占用它的程序后重试");
    {
        LogCapture log;
        RefusedAdds refusing(addRefusals().back(), databasePath(), QStringLiteral("LocalPriceCond"));
        emit engine->signalAddLocalPriceCondOrderModels(orders);
        for (const char *account : {"880001", "880002", "880003"}) {
            const QString refused = stopRefused.left(stopRefused.size() - 6) + QString::fromLatin1(account) + held;
            EXPECT_EQ(user.notices(refused, 1), 1) << account;
        }
        EXPECT_EQ(log.count(QStringLiteral("在插入过程中出现了错误")), 1);
    }
    drain();
    EXPECT_EQ(sqlite("select count(*) from LocalPriceCond"), "0");
    emit engine->signalAddLocalPriceCondOrderModels(orders);
    drain();
    EXPECT_EQ(sqlite("select count(*) from LocalPriceCond"), "3");
}
