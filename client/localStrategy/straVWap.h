#pragma once

#include "localStrategy/BaseStrategy.h"
#include "localStrategy/VWapOrderMark.h"

// "VWAP": one slice at the counter price each time the market's volume of
// the day has grown by the step since the last slice; a slice not filled
// within the delay is re-sent at the counter price plus ticks, up to a
// limit, after which it stays. Threads as BaseStrategy.
class straVWap : public BaseStrategy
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
    int volumeStep = 0;
    int lotsPerOrder = 0;
    int chaseTicks = 0;
    int maxChases = 0;
    int chaseAfterSeconds = 0;
    int volumeBaseline = 0;
    QMap<QString, VWapOrderMark> ownOrders;
};
