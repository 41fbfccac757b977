#pragma once

#include "localStrategy/BaseStrategy.h"

// "随机冰山": the total volume in child orders of random size between two
// bounds, one working at a time, each priced on the chosen base. Stops when
// all is traded, when one of its orders is cancelled, or when its account
// is gone. Threads as BaseStrategy.
class straIceBerg : public BaseStrategy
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
    int upperVolume = 0;
    int lowerVolume = 0;
    int priceMode = 0;
    QMap<QString, int> ownOrders;
};
