#pragma once

#include <QString>

// One account of an order entered in the order-entry widget.
class OrderInputAccount
{
public:
    // Trade id of the account.
    QString accountId;
    QString accountName;
    // Volume ratio of the account.
    double ratio = 1.0;
};
