#pragma once

#include <QString>

// One account of an order entered in the order-entry widget.
class OrderInputAccount
{
public:
    // Trade id of the account.
    QString accountId;
    QString accountName;
    // The ratio the order applies to the account: its volume ratio while
    // ratio ordering is on, 1 while it is off (OrderVolumeRule::effectiveRatio).
    double ratio = 1.0;
};
