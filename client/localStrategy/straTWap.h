#pragma once

#include "localStrategy/BaseStrategy.h"

// "TWAP": the total volume cut into random slices between two bounds,
// spaced evenly over the total time and sent at the queue price. A working
// slice older than the check interval that left the queue price is re-sent
// there; at each later slice time the earlier slices' remainders become
// standing orders at the chosen harder price. A slice that could not go
// out on time, or was cut to the instrument's largest order, is carried
// into the next slice time (or, after the last, into every following step),
// so the whole volume is sent. Threads as BaseStrategy.
class straTWap : public BaseStrategy
{
    Q_OBJECT

public:
    using BaseStrategy::BaseStrategy;

    bool parseParam() override;
    void step() override;

    // Second of the run to the volume due then; for the list and the tests.
    QMap<int, int> schedule() const { return sliceSchedule; }

protected:
    bool ownsOrder(const QString &orderKey) const override;
    std::function<void()> releaseOrder(const QString &orderKey) override;

private:
    // The volume the schedule has made due by the current second.
    int dueVolume() const;
    bool isSliceTick() const;
    void convertToStanding(const TraderData &account, const InstrumentQuoteModel &quote);
    void releaseSlice(const InstrumentQuoteModel &quote);
    void checkQueuePrices(const TraderData &account, const InstrumentQuoteModel &quote);
    QString priceText(double price) const;

    int totalVolume = 0;
    int durationSeconds = 0;
    int checkIntervalSeconds = 0;
    int upperVolume = 0;
    int lowerVolume = 0;
    int finalPriceMode = 0;
    int elapsedSeconds = -1;
    int lastSliceSecond = -1;
    QMap<int, int> sliceSchedule;
    // Order key to the second it was sent, or standingMark.
    QMap<QString, int> ownOrders;
};
