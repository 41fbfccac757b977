#pragma once

#include "localStrategy/BaseStrategy.h"

// "定时拆单": every interval one slice of at most the lot size, priced on
// the chosen base; with chasing, each working order is re-sent at each
// slice time some ticks harder, up to a limit, after which it stays.
// Threads as BaseStrategy.
class straSplitTime : public BaseStrategy
{
    Q_OBJECT

public:
    using BaseStrategy::BaseStrategy;

    bool parseParam() override;
    void step() override;

protected:
    bool ownsOrder(const QString &orderKey) const override;
    std::function<void()> releaseOrder(const QString &orderKey) override;

private:
    int totalVolume = 0;
    int intervalSeconds = 0;
    int lotsPerOrder = 0;
    int priceMode = 0;
    int chaseTicks = 0;
    bool chaseEnabled = false;
    int maxChases = 0;
    // A day back, so that the first step is a slice time.
    QDateTime lastSliceTime;
    bool sliced = false;
    // Order key to the number of times its volume was sent.
    QMap<QString, int> ownOrders;
};
