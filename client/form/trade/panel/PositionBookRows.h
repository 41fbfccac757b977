#pragma once

#include "form/trade/panel/PositionSelectionKey.h"
#include "form/trade/panel/PositionTableData.h"
#include "form/trade/panel/TradePanelServices.h"
#include "model/LOCInvestorPositionModel.h"

#include <QList>
#include <QStringList>

#include <optional>

// The positions of accounts as their books hold them now (the trader data's
// records), in the position panel's row shape: what every close of the panel
// plans from. The panel's own rows follow the books through a debounced
// rebuild, and not at all while the panel is hidden; a close planned from
// them may ask for lots a fill has closed already, which the broker refuses
// whole.
//
// GUI thread: the records are read in place, as the trader data's listeners
// read them.
class PositionBookRows
{
public:
    // One row per instrument and direction over those accounts' positions,
    // one item per account position; an account the trader data does not
    // hold adds nothing.
    static QList<PositionTableData> ofAccounts(const TradePanelServices &services, const QStringList &tradeIds);
    // The selected position, with only the key's account positions; empty
    // when the books hold none of them.
    static std::optional<PositionTableData> ofSelection(const TradePanelServices &services,
                                                        const PositionSelectionKey &key);
    // The account position one item of a row stands for.
    static std::optional<LOCInvestorPositionModel> position(const TradePanelServices &services,
                                                            const PositionTableData &row,
                                                            const PositionAccountItem &item);
};
