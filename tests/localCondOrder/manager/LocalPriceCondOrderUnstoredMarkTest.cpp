// A database that refuses to store a firing's in-flight mark: a closing
// order (a stop) goes out all the same and the trader is told it may fire
// again after a crash; an opening order is held back, keeps working and
// fires once the mark can be stored again. The trader reads either in the
// log view and a notice.
#include "PriceCondEngineFixture.h"

#include "support/UserTextCapture.h"
#include "util/LogManager.h"

#include <algorithm>

namespace {

// Refuses every write of a row with a firing reference: the mark alone.
const char *const refuseMarks = "create trigger refuseFiringMark before update on LocalPriceCond "
                                "when new.firingRef <> 0 begin select raise(abort, 'disk full'); end;";

} // namespace

TEST_F(PriceCondEngineTest, AFiringWhoseMarkCannotBeStoredGoesByItsOffset)
{
    UserTextCapture user;
    startEngine();
    engine->startPriceCondOrderThread();
    drain();
    const struct
    {
        const char *name;
        LOCTradeDirectionType direction;
        LOCTradeOffsetType offset;
        bool sent;
        const char *told;
    } cases[] = {
        {"a stop closing a long", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, true,
         "价格条件单ID:%1 合约：rb2405 的触发状态未能写入本地数据库，平仓单照常报出以免止损落空；"
         "若程序在报单结果返回前退出，重启后该单可能再次触发，请核对账户委托"},
        {"an opening order", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, false,
         "价格条件单ID:%1 合约：rb2405 的触发状态未能写入本地数据库，开仓单暂不报出以免重复开仓，条件单继续正常"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LocalPriceCondOrderModel order = baseOrder();
        order.direction = c.direction;
        order.offset = c.offset;
        const int id = add(order);
        const QString told = QString::fromUtf8(c.told).arg(id);
        const QString row = QStringLiteral("select CONDORDERSTATE, firingRef from LocalPriceCond where id = %1").arg(id);
        sqlite(refuseMarks);
        port.clear();
        user.clear();

        push(quote(3300));
        EXPECT_EQ(user.shown(told, 1), 1);
        EXPECT_EQ(user.notices(told, 1), 1);
        EXPECT_EQ(sqlite(row), "0|0");
        ASSERT_EQ(port.inserts().size(), c.sent ? 1u : 0u);
        if (c.sent) {
            // Followed as any firing: the broker's word settles it.
            brokerTakes(port.inserts()[0]);
            EXPECT_EQ(sqlite(row), "1|0");
            push(quote(3300));
            EXPECT_EQ(port.inserts().size(), 1u);
        } else {
            // Still working, the reason on its row; the next quote tries
            // again without telling again.
            const std::vector<int> fired = snapshot(triggered);
            EXPECT_EQ(std::count(fired.begin(), fired.end(), id), 0);
            push(quote(3300));
            EXPECT_TRUE(port.inserts().empty());
            LogManager::instance()->addLog(LogLevelInfo, QStringLiteral("测试：之后"));
            ASSERT_EQ(user.shown(QStringLiteral("测试：之后"), 1), 1);
            EXPECT_EQ(user.shown(told), 1);
            {
                std::lock_guard<std::mutex> lock(signalMutex);
                ASSERT_FALSE(states.empty());
                EXPECT_EQ(states.back().id, id);
                EXPECT_EQ(states.back().state, LocalCondOrderState_Normal);
                EXPECT_EQ(states.back().memo, told);
            }
            // Once the mark is stored again, it fires, marked first.
            sqlite("drop trigger refuseFiringMark");
            port.insertAnswer = FakeOrderPort::holdAnswer;
            push(quote(3300));
            ASSERT_EQ(port.inserts().size(), 1u);
            EXPECT_EQ(sqlite(row), QStringLiteral("1|%1").arg(port.inserts()[0].orderRef));
            port.answer(engine.get(), 0, 0);
            brokerTakes(port.inserts()[0]);
            EXPECT_EQ(sqlite(row), "1|0");
        }
        sqlite("drop trigger if exists refuseFiringMark");
    }
}
