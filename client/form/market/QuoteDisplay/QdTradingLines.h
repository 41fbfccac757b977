#pragma once

#include "quotedisplay/QdOverlayLineItem.h"
#include "quotedisplay/QdPositionOverlaySet.h"

#include <QList>
#include <QString>

class TraderData;

// The lines a chart draws for the current account: its positions and its
// working limit orders in the shown instrument. Built from the account
// record on the GUI thread; nothing when the account is not logged in or
// not selected. Prices read with the instrument's decimals (PriceText): an
// order's limit as its tick writes it, a position's open average with two
// decimals at least.
class QdTradingLines
{
public:
    static QuoteDisplay::QdPositionOverlaySet positionLines(const TraderData &account, int status,
                                                            const QString &instrumentId, int decimals);
    static QList<QuoteDisplay::QdOverlayLineItem> orderLines(const TraderData &account, int status,
                                                             const QString &instrumentId, int decimals);
};
