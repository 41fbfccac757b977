// The Spi side of the order flow once an account holds a full day: a known
// order's return and a new fill (order lookup, duplicate test, order and
// position bookkeeping, the reports), with 20,000 orders and 20,000 fills
// already booked. Each vendor's Spi is the shared one with its own traits;
// the reports go to a callback that drops them. Logging is off, as in a
// trading session.
#include "localctp/chuangyida/LOCCYDCTPObject.h"
#include "localctp/jieyisi/LOCJieYiSiCTPObject.h"
#include "localctp/quanshang/LOCQuanShangCTPObject.h"
#include "localctp/ronghang/LOCRongHangCTPObject.h"
#include "manager/market/MarketInstrumentManager.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <easylogging++.h>

#include <cstdio>
#include <cstring>

namespace {

// Orders are numbered 1 to kBooked, with one fill booked for each; both benchmarks fold their
// counters back into this range.
constexpr int kBooked = 20000;

class DroppingCallback : public LOCTraderCallbackBase
{
};

template <class Adapter>
struct BookedAccount
{
    using Traits = typename Adapter::Traits;

    BookedAccount()
    {
        InstrumentModel rb;
        rb.instrumentID = "rb2405";
        rb.volumeMultiple = 10;
        MarketInstrumentManager::instance()->setInstruments({rb});
        // Set by hand, since no connection or login takes place here.
        adapter.state = LOCCTPAdapterBase::StateReady;
        for (int i = 1; i <= kBooked; ++i) {
            // The order's return goes in before its fill, so the fill finds a known order.
            auto placed = order(i);
            spi.OnRtnOrder(&placed);
            auto filled = fill(i, i);
            spi.OnRtnTrade(&filled);
        }
    }

    typename Traits::OrderField order(int ref)
    {
        typename Traits::OrderField record;
        // Zeroing leaves the fields not set below at zero, whatever else the vendor's record
        // holds.
        std::memset(&record, 0, sizeof record);
        std::snprintf(record.InstrumentID, sizeof record.InstrumentID, "rb2405");
        // Ref 7 becomes OrderRef "000000000007" and OrderSysID "S7"; fill() must write both the
        // same way for its trade to belong to this order.
        std::snprintf(record.OrderRef, sizeof record.OrderRef, "%012d", ref);
        std::snprintf(record.OrderSysID, sizeof record.OrderSysID, "S%d", ref);
        record.SessionID = 7;
        record.FrontID = 1;
        record.Direction = '0';
        record.CombOffsetFlag[0] = '0';
        record.CombHedgeFlag[0] = '1';
        // Fills are of volume 1, so an order this large has room for a million of them and long
        // runs do not use it up.
        record.VolumeTotalOriginal = 1000000;
        record.VolumeTotal = 1000000;
        record.OrderStatus = '3';
        record.OrderSubmitStatus = '3';
        return record;
    }

    // Takes the trade's number apart from the order's, so that one order can receive many distinct
    // fills.
    typename Traits::TradeField fill(int ref, int tradeId)
    {
        typename Traits::TradeField record;
        std::memset(&record, 0, sizeof record);
        std::snprintf(record.InstrumentID, sizeof record.InstrumentID, "rb2405");
        std::snprintf(record.ExchangeID, sizeof record.ExchangeID, "SHFE");
        std::snprintf(record.OrderRef, sizeof record.OrderRef, "%012d", ref);
        std::snprintf(record.OrderSysID, sizeof record.OrderSysID, "S%d", ref);
        std::snprintf(record.TradeID, sizeof record.TradeID, "%d", tradeId);
        std::snprintf(record.TradeTime, sizeof record.TradeTime, "21:00:00");
        record.Direction = '0';
        record.OffsetFlag = '0';
        record.HedgeFlag = '1';
        record.Price = 3900;
        record.Volume = 1;
        return record;
    }

    // The order of these members matters: the adapter takes the callback's address and the Spi the
    // adapter's, and destruction runs the other way round.
    DroppingCallback callback;
    Adapter adapter{&callback};
    typename Adapter::Spi spi{&adapter};
};

// Built once per vendor: booking the day takes longer than a run.
template <class Adapter>
BookedAccount<Adapter> &bookedAccount()
{
    // Both benchmarks of a vendor share this account, so what one books is still there for the
    // other.
    static BookedAccount<Adapter> account;
    return account;
}

template <class Adapter>
void orderReturn(benchmark::State &state)
{
    BookedAccount<Adapter> &account = bookedAccount<Adapter>();
    int ref = 0;
    for (auto _ : state) {
        auto record = account.order(ref % kBooked + 1);
        // Ref 1234 goes to order 1235 with 999999 - 234 = 999765 left. The value stays between
        // 999000 and 999999, below the volume first booked.
        record.VolumeTotal = 999999 - ref % 1000;
        account.spi.OnRtnOrder(&record);
        ++ref;
    }
    state.SetItemsProcessed(state.iterations());
}

template <class Adapter>
void newFill(benchmark::State &state)
{
    BookedAccount<Adapter> &account = bookedAccount<Adapter>();
    // Static because the library may call this function several times while the account persists:
    // a counter starting afresh would repeat trade numbers already booked and time the duplicate
    // path instead.
    static int tradeId = kBooked;
    for (auto _ : state) {
        const int id = ++tradeId;
        // The first new id, 20001, goes to order 20001 % 20000 + 1 = 2; filling the record is part
        // of the timed loop.
        auto record = account.fill(id % kBooked + 1, id);
        account.spi.OnRtnTrade(&record);
    }
    state.SetItemsProcessed(state.iterations());
}

// Benchmarks run in the order registered unless told otherwise, so the order returns are timed
// before newFill adds to the booked fills.
BENCHMARK_TEMPLATE(orderReturn, LOCCYDCTPObject);
BENCHMARK_TEMPLATE(orderReturn, LOCJieYiSiCTPObject);
BENCHMARK_TEMPLATE(orderReturn, LOCQuanShangCTPObject);
BENCHMARK_TEMPLATE(orderReturn, LOCRongHangCTPObject);
BENCHMARK_TEMPLATE(newFill, LOCCYDCTPObject);
BENCHMARK_TEMPLATE(newFill, LOCJieYiSiCTPObject);
BENCHMARK_TEMPLATE(newFill, LOCQuanShangCTPObject);
BENCHMARK_TEMPLATE(newFill, LOCRongHangCTPObject);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Logging is switched off before the benchmarks run, because each account is booked inside the
    // first benchmark that asks for it.
    el::Loggers::reconfigureAllLoggers(el::Level::Debug, el::ConfigurationType::Enabled, "false");
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::Enabled, "false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
