// Sorting an account's order list by the trading clock (the night session
// before the day of the same date), as every order answer does: 20,000
// orders over two dates. Items are orders.
#include "localctp/family/LOCCTPAnswerRules.h"

#include <QList>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

QList<LOCOrderModel> randomOrders(int count)
{
    QRandomGenerator random(7);
    QList<LOCOrderModel> orders;
    for (int i = 0; i < count; ++i) {
        LOCOrderModel order;
        order.insertDate = random.bounded(2) ? "20240104" : "20240105";
        const int hour = random.bounded(2) ? (21 + random.bounded(6)) % 24 : 9 + random.bounded(6);
        order.insertTime = QString("%1:%2:%3")
                               .arg(hour, 2, 10, QChar('0'))
                               .arg(random.bounded(60), 2, 10, QChar('0'))
                               .arg(random.bounded(60), 2, 10, QChar('0'));
        orders.append(order);
    }
    return orders;
}

void sortOrders(benchmark::State &state)
{
    const QList<LOCOrderModel> orders = randomOrders(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QList<LOCOrderModel> copy = orders;
        LOCCTPAnswerRules::sortOrders(copy);
        benchmark::DoNotOptimize(copy.first().insertTime);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(sortOrders)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
