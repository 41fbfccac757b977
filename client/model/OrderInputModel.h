#pragma once

#include "model/OrderInputAccount.h"

#include <QList>
#include <QString>

// The order entered in the normal order-entry widget, handed to the grid and
// conditional-order dialogs.
class OrderInputModel
{
public:
    QList<OrderInputAccount> accounts;
    QString instrumentId;
    qint32 volume = 0;
    // Order price kind as in LocalPriceCondOrderModel::orderPriceType.
    qint32 priceType = 0;
    double price = 0.0;
};
