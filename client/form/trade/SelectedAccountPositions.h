#pragma once

#include "form/trade/OrderEntryPlanner.h"

#include <QList>
#include <QString>

class MarketCombinationManager;
class TraderData;
class TraderDataManager;

// The contracts the selected accounts can close in an instrument, as the
// standard entry and the compact widget both show them: the logged-in
// accounts' positions (working close orders taken off by the trader data),
// a combination through its two legs. GUI thread, as the trader data's
// account copies are.
class SelectedAccountPositions
{
public:
    static OrderEntryPlanner::ClosableVolumes closable(TraderDataManager &traders,
                                                       MarketCombinationManager &combinations,
                                                       const QList<TraderData *> &selected,
                                                       const QString &instrumentId);
};
