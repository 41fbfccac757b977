/*
 * Keeps the account's positions in a plain list that is searched from the front by side and
 * instrument. Fills move an entry by way of a copy that is written back, appended or removed,
 * while a broker's answer overwrites the figures of the entry in place. The caller gets the
 * resulting position as a copy in each case, so it needs no second lookup.
 */
#include "localctp/localunit/LOCBookPositions.h"

#include "localctp/localunit/LOCFillArithmetic.h"
#include "model/AccountLedger.h"

#include <easylogging++.h>

// Scans the list instead of keeping a key index, since a removal in moveByFill shifts the entries
// behind it; an index found here holds only until the next removal.
int LOCBookPositions::indexOf(int direction, const QString &instrumentId) const
{
    for (int i = 0; i < positions.size(); ++i) {
        if (positions.at(i).direction == direction && positions.at(i).instrumentId == instrumentId)
            return i;
    }
    return -1;
}

bool LOCBookPositions::moveByFill(const LOCTradeModel &trade, int multiple, LOCInvestorPositionModel &p,
                                     LOCPositionModelChangeType &change)
{
    if (trade.offset == LOCTradeOffsetType_Open) {
        const int index = indexOf(trade.direction, trade.instrumentId);
        // The first opening fill starts from a default position, so openPosition has to give it
        // its instrument and side, or later lookups would miss it.
        p = index >= 0 ? positions.at(index) : LOCInvestorPositionModel();
        LOCFillArithmetic::openPosition(p, trade, multiple);
        if (index >= 0) {
            positions[index] = p;
            change = LOCPositionModelChangeType_Update;
        } else {
            positions.append(p);
            change = LOCPositionModelChangeType_New;
        }
        return true;
    }
    // A closing fill carries its own trade direction, while the lots it closes are kept under the
    // side closedDirection returns.
    const LOCTradeDirectionType closed = LOCFillArithmetic::closedDirection(trade.direction);
    const int index = indexOf(closed, trade.instrumentId);
    if (index < 0) {
        LOG(ERROR) << QString("无法获取合约:%1-%2").arg(trade.instrumentId).arg(static_cast<int>(closed));
        // Here p and change are left as the caller passed them.
        return false;
    }
    p = positions.at(index);
    LOCFillArithmetic::closePosition(p, trade, multiple);
    // At 0 lots the entry goes, yet p still holds the emptied position for the caller to report.
    if (p.position == 0) {
        positions.removeAt(index);
        change = LOCPositionModelChangeType_Remove;
    } else {
        positions[index] = p;
        change = LOCPositionModelChangeType_Update;
    }
    return true;
}

bool LOCBookPositions::positionOf(const QString &instrumentId, int direction, LOCInvestorPositionModel &position) const
{
    const int index = indexOf(direction, instrumentId);
    if (index < 0)
        return false;
    position = positions.at(index);
    return true;
}

bool LOCBookPositions::merge(const LOCInvestorPositionModel &position, LOCInvestorPositionModel &booked)
{
    const int index = indexOf(position.direction, position.instrumentId);
    if (index < 0) {
        LOG(INFO) << QString("持仓查询应答中有账户尚未记录的持仓，加入持仓:%1 %2 %3")
                         .arg(position.instrumentId)
                         .arg(static_cast<int>(position.direction))
                         .arg(position.position);
        positions.append(position);
        booked = position;
        return true;
    }
    // Only the figures below are replaced; whatever else the entry holds stays, and booked returns
    // both together.
    LOCInvestorPositionModel &kept = positions[index];
    kept.openAveragePrice = position.openAveragePrice;
    kept.todayAveragePrice = position.todayAveragePrice;
    kept.yesterdayAveragePrice = position.yesterdayAveragePrice;
    kept.position = position.position;
    kept.todayVolume = position.todayVolume;
    kept.yesterdayVolume = position.yesterdayVolume;
    kept.closeProfit = position.closeProfit;
    kept.positionProfit = position.positionProfit;
    kept.positionCost = position.positionCost;
    kept.openCost = position.openCost;
    kept.commission = position.commission;
    kept.margin = position.margin;
    booked = kept;
    return false;
}

void LOCBookPositions::roll()
{
    for (LOCInvestorPositionModel &position : positions)
        AccountLedger::rollPosition(position);
}
