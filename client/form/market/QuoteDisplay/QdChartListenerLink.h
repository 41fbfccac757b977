#pragma once

#include "manager/market/IQuoteDataListener.h"

#include <functional>
#include <mutex>

// The full-push listener a chart window registers in its stead, held by
// shared pointer so that a registration still queued on the pool never
// reaches a destroyed window. The window's handlers only emit its queued
// signals. Pushes arrive on the market-data thread (stored snapshots on the
// registering thread); detach on the window's thread waits for a hand-over in
// progress, after which everything is dropped.
class QdChartListenerLink : public IQuoteDataListener
{
public:
    struct Handlers
    {
        std::function<void(const InstrumentQuoteModel &)> quote;
        std::function<void(const sinalKlineData &)> kLine;
        std::function<void(const InstrumentDealDetailModel &)> deal;
    };

    explicit QdChartListenerLink(Handlers handlers);

    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override;
    void onKLinePushed(sinalKlineData bar) override;
    void onDealDetailPushed(InstrumentDealDetailModel deal) override;
    void detach();

private:
    std::mutex lock;
    bool attached = true;
    const Handlers handlers;
};
