#pragma once

#include <QString>

// Contracts one account can close on the side an order closes, with its
// working close orders already taken off. A plain value; GUI thread.
class AccountClosableVolume
{
public:
    // As AccountOrderItem::accountId.
    QString accountId;
    int volume = 0;
};
