// Logins against the simulated broker front through the simulated trader
// library: 1, 10 and 50 adapters of one demo account at once, each running
// the whole chain (authentication to the post-login queries) with the
// post-login waits shortened, so the figure is the chain's round trips and
// answer handling, not its pauses. Items are logins.
#include "localctp/family/LOCCTPLoginPacing.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "localctp/velkranto/LOCKivCTPObject.h"
#include "manager/market/MarketInstrumentManager.h"
#include "support/BrokerFrontProcess.h"
#include "util/StringUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <easylogging++.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

class CountingCallback : public LOCTraderCallbackBase
{
public:
    void onRspUserLogin(LOCCTPObjectBase *, int, int, int, LOCLoginAccountInfo info, int) override
    {
        if (info.result == 1)
            ++complete;
    }
    std::atomic<int> complete{0};
};

BrokerFrontProcess *front = nullptr;

void login(benchmark::State &state)
{
    const int accounts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CountingCallback callback;
        std::vector<std::unique_ptr<LOCKivCTPObject>> adapters;
        for (int i = 0; i < accounts; ++i) {
            adapters.push_back(std::make_unique<LOCKivCTPObject>(&callback));
            adapters.back()->reqConnect("A,9999", "880001", "sim123456", "simulator_app", "0000000000000000",
                                        "vorbek", {front->frontAddress()});
        }
        for (auto &adapter : adapters)
            adapter->waitLoginResult(30000);
        if (callback.complete.load() != accounts)
            state.SkipWithError("a login did not complete");
        adapters.clear();
    }
    state.SetItemsProcessed(state.iterations() * accounts);
}

BENCHMARK(login)->Arg(1)->Arg(10)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    el::Loggers::reconfigureAllLoggers(el::Level::Debug, el::ConfigurationType::Enabled, "false");
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
    // No public-IP service here: the lookup gives up at once.
    QTemporaryDir dir;
    QFile config(dir.filePath("DefaultConfig.ini"));
    if (config.open(QIODevice::WriteOnly))
        config.write("[Service]\nIpLookupPort=0\n");
    config.close();
    StringUtil::setPublicIPLookupSource(config.fileName(), 200);
    LOCCTPLoginPacing::setQuietMs(5);
    QList<InstrumentModel> instruments;
    for (const char *id : {"rb2405", "m2405"}) {
        InstrumentModel instrument;
        instrument.instrumentID = id;
        instrument.volumeMultiple = 10;
        instruments.append(instrument);
    }
    MarketInstrumentManager::instance()->setInstruments(instruments);

    BrokerFrontProcess process;
    if (!process.start()) {
        fprintf(stderr, "broker front: %s\n", qPrintable(process.errorText()));
        return 1;
    }
    front = &process;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
