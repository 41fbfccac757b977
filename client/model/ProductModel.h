#pragma once

#include "model/ProductTradeTimeSegment.h"

#include <QString>
#include <QVector>

// One product of the reference data. A default record (valid false) is what
// lookups return when they find no product.
class ProductModel
{
public:
    QString exchange;
    QString productID;
    QString name;
    quint8 tickDecimals = 0;
    float tick = 0.0f;
    // True for every product built from a list answer.
    bool valid = false;
    // In the order of the answer's "tradeTime" array.
    QVector<ProductTradeTimeSegment> tradeTime;
    // 0 from the lists; later set from the product trade-status push.
    qint32 tradeStatus = 0;
    bool outer = false;
};
