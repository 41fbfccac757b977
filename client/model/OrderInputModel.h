#pragma once

#include "model/OrderInputAccount.h"

#include <QList>
#include <QString>

// The order entered in the normal order-entry widget, handed to the grid and
// conditional-order dialogs, which copy it as their starting values.
class OrderInputModel
{
public:
    // Character code of the price choice: '0' "排队价", '1' "对手价",
    // '2' "市价", '3' "最新价", '4' "超价", '5' a typed price; the codes of the price
    // kinds the conditional orders keep in orderPriceType.
    static qint32 priceTypeOfChoice(int choice)
    {
        return choice >= 0 && choice <= 4 ? '0' + choice : '5';
    }

    // Every account selected in the widget, in its order.
    QList<OrderInputAccount> accounts;
    QString instrumentId;
    qint32 volume = 0;
    qint32 priceType = 0;
    // The typed price when `priceType` is '5', else 0.
    double price = 0.0;
};
