#pragma once

#include "form/trade/panel/PositionAccountItem.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/PriceText.h"
#include "model/ProductModel.h"

#include <QList>

// One shown row of the position panel (PositionPanelWidget::PositionTableData):
// the figures summed over the row's account positions. A plain value record;
// the stable sort moves it whole.
class PositionTableData
{
public:
    LOCInvestorPositionModel position;
    QList<PositionAccountItem> accounts;
    // Sum of the dynamic equity of the merged positions' accounts.
    double dynamicEquity = 0.0;
    ProductModel product;
    // Decimals of the row's prices, all of them averages of fills
    // (PriceText::averageDecimals of the instrument's).
    int priceDecimals = PriceText::averageDecimals(PriceText::kUnknownDecimals);
    // Volume of working close orders against the row.
    int pendingCloseVolume = 0;
    // -1 without reference data.
    int daysToExpiry = -1;
    // Sums of the profits times the positions' exchange rates.
    double positionProfitBase = 0.0;
    double tradeProfitBase = 0.0;
    // Price gain per unit; set only while the last price is not 0.
    double profitSpread = 0.0;
    double holdingAveragePrice = 0.0;
};
