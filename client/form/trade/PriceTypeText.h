#pragma once

#include <QString>

// Display text of a price type of the order-entry widgets: 0 "排队价",
// 1 "对手价", 2 "市价", 3 "最新价", 4 "超价"; empty for any other value.
// Translated in the context "PriceTypeText".
QString priceTypeText(int type);

// Number of named price types (0 up to this, exclusive).
constexpr int kNamedPriceTypeCount = 5;
