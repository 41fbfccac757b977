#pragma once

#include <QString>

// One product's trading state from a trade-status push. tradeStatus holds the
// client's own code (2 is the only state in which orders may be placed), not
// the server's.
class ProductTradeStatusItem
{
public:
    // The server's state code to the client's: 10 -> 0, 30 -> 1, 20 -> 2,
    // 25 -> 3, 40 -> 4, 0 -> 5, 90 -> 6, anything else -> 5.
    static qint32 translateTradeStatus(qint32 wireStatus);

    // Domestic: "productCd"; overseas: "productCd", ".", "exchangeID".
    QString productCd;
    qint32 tradeStatus = 0;
};
