// Cost of the trader-data manager's hot paths: one engine event merged into
// an account that holds 10,000 orders, and the closable-position query of an
// account with 1,000 orders.
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// Times single calls into the trader-data manager against an account already filled with orders.
// Account loads it through the manager's own slots: the account, its status, the order list, then
// the positions. Each benchmark builds its Account before the timing loop, so the loading is not
// counted, and then repeats its calls on that same account. Orders are derived from their number
// alone, so the same number always gives the same key, which is how an update finds an order
// loaded earlier. Order 5, for instance, is a sell of rb2601 with its one lot still open.
LOCOrderModel orderOf(int n, LOCTradeOffsetType offset)
{
    LOCOrderModel order;
    order.orderKey = QStringLiteral("1|1|%1").arg(n);
    order.instrumentId = n % 2 ? QStringLiteral("rb2601") : QStringLiteral("m2601");
    order.direction = n % 3 ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
    order.offset = offset;
    order.volume = 1;
    // Remaining volume and status follow the same test, so they agree: each fourth order is fully
    // traded with 0 left, the others have 1 lot left.
    order.volumeRemaining = n % 4 ? 1 : 0;
    order.status = n % 4 ? LOCTradeOrderStatusType_NoTrade : LOCTradeOrderStatusType_AllTraded;
    return order;
}

// The manager is built from the addresses of engine and risk, so both must stay declared above it.
// The text id "1" and the numeric account id 1 name the same account; the slots take the text.
struct Account {
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    TraderDataManager manager{&engine, &risk};
    const QString id = QStringLiteral("1");

    explicit Account(int orders)
    {
        AccountModel account;
        account.id = 1;
        manager.addAccount(account);
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
        QList<LOCOrderModel> list;
        // Odd numbers are both rb2601 and closing orders. With 1,000 orders that makes 500 closing
        // orders on rb2601, all untraded, since no odd number divides by 4.
        for (int n = 0; n < orders; ++n)
            list << orderOf(n, n % 2 ? LOCTradeOffsetType_Close : LOCTradeOffsetType_Open);
        manager.slotLOCTraderOrderInit(id, list);
        LOCInvestorPositionModel position;
        position.instrumentId = QStringLiteral("rb2601");
        position.todayVolume = 5000;
        position.yesterdayVolume = 5000;
        LOCInvestorPositionModel shortPosition = position;
        shortPosition.direction = LOCTradeDirectionType_Sell;
        manager.slotLOCTraderPositionInit(id, {position, shortPosition});
    }
};

void BM_OrderUpdateIntake(benchmark::State &state)
{
    Account account(static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        // The remainder keeps the key among the loaded orders, so updates meet an order already
        // held and the account does not grow: with 10,000 orders, n = 10,003 is order 3 again.
        LOCOrderModel update = orderOf(n % state.range(0), LOCTradeOffsetType_Close);
        update.volumeRemaining = n % 2;
        account.manager.slotLOCTraderOrderUpdate(account.id, update, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
// The two sizes show whether the cost of an update grows with the number of orders held.
BENCHMARK(BM_OrderUpdateIntake)->Arg(100)->Arg(10000);

void BM_TradeIntake(benchmark::State &state)
{
    Account account(static_cast<int>(state.range(0)));
    LOCTradeModel trade;
    trade.offset = LOCTradeOffsetType_Close;
    for (auto _ : state)
        account.manager.slotLOCTraderTrade(account.id, trade);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TradeIntake)->Arg(10000);

void BM_PositionQuery(benchmark::State &state)
{
    Account account(static_cast<int>(state.range(0)));
    // DoNotOptimize keeps the compiler from dropping a query whose result is not used.
    for (auto _ : state)
        benchmark::DoNotOptimize(account.manager.getAccountPositionInfo(1, QStringLiteral("rb2601")));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PositionQuery)->Arg(1000);

void BM_OrderGuards(benchmark::State &state)
{
    Account account(static_cast<int>(state.range(0)));
    // Set before the loop, on the risk object whose address the manager holds.
    account.risk.openRepeatInterval = 500;
    for (auto _ : state) {
        benchmark::DoNotOptimize(account.manager.orderTest(account.id));
        // The arguments stay the same on each pass, and one counted item covers both guard calls.
        // None of the loaded rb2601 orders is an opening one.
        benchmark::DoNotOptimize(account.manager.checkOrderDuplication(
            account.id, QStringLiteral("rb2601"), LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3500.0, 1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderGuards)->Arg(10000);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
