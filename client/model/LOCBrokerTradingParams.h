#pragma once

#include <QtGlobal>

// Character codes from the broker's trading-parameters answer during login.
class LOCBrokerTradingParams
{
public:
    // '1', '2' or '3' as answered, anything else '4'.
    qint32 marginPriceType = 0;
    // '1', '2' or '3' as answered, anything else '4'.
    qint32 algorithm = 0;
    // '2' when answered '2', otherwise '0'.
    qint32 availIncludeCloseProfit = 0;
    // '1' or '5' as answered, anything else '4'.
    qint32 optionRoyaltyPriceType = 0;
};
