#include "message/market/ProductTradeStatusItem.h"

qint32 ProductTradeStatusItem::translateTradeStatus(qint32 wireStatus)
{
    switch (wireStatus) {
    case 10:
        return 0;
    case 30:
        return 1;
    case 20:
        return 2;
    case 25:
        return 3;
    case 40:
        return 4;
    case 90:
        return 6;
    default:
        // 0 and every unknown code (a missing key reads as 0).
        return 5;
    }
}
