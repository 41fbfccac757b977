#pragma once

#include <QString>

// One account's share of an entered order, with the delay the confirmation
// dialog chose for it. A plain value; GUI thread.
class AccountOrderItem
{
public:
    // Values of `delayType`.
    enum DelayType : int {
        // "立即下单"
        Immediate = 0,
        // "指定时间后"
        AfterSetTime = 1,
        // "指定时间内随机"
        RandomWithinSetTime = 2,
    };

    // Length of one tick of the delayed-order timer.
    static constexpr int kDelayTickMs = 500;

    // Sent through the delayed-order timer only when both the type and the
    // time are set; anything else goes out at once.
    bool isDelayed() const;

    // Timer ticks to wait before sending: 0 for an item sent at once, the set
    // time in ticks after a set time, and 1 to the set time in ticks for a
    // random moment (`randomNumber` is the caller's pseudo-random draw, any
    // non-negative int).
    int delayTicks(int randomNumber) const;

    // The stored account's numeric id as decimal text (its trader-data key).
    QString accountId;
    // The broker account number, for log texts and messages.
    QString accountName;
    // An item below 1 contract is skipped by the dispatch.
    int volume = 0;
    int delayType = Immediate;
    // Seconds, 0 to 999.
    int delayValue = 0;
};
