/*
 * Brings reported positions into an account's list in place. apply chooses the operation by change
 * type and hands back what the listeners are to be told, or nothing. Refresh, update and delete
 * find their entries through indexOf. Added and replaced entries are stamped with the owner, while
 * merged ones keep the owner they have.
 */
#include "manager/trade/PositionBook.h"

#include <easylogging++.h>

std::optional<PositionBook::Change> PositionBook::apply(QList<LOCInvestorPositionModel> &positions,
                                                        const QList<LOCInvestorPositionModel> &received,
                                                        PositionModelChangeType changeType, const Owner &owner)
{
    switch (changeType) {
    // The one kind that accepts an empty report: it still returns a Change, holding the list as it
    // stands.
    case POSITION_MODEL_CHANGE_TYPE_REFRESH:
        return refresh(positions, received, owner);
    case POSITION_MODEL_CHANGE_TYPE_ADD:
        // The engine sends exactly one; an empty list has nothing to add.
        if (received.isEmpty()) {
            LOG(ERROR) << QStringLiteral("POSITION_MODEL_CHANGE_TYPE_ADD中收到的持仓数据为空");
            return std::nullopt;
        }
        // Appends without looking for an entry of the same instrument and direction, so an add
        // must come only for a pair the list lacks: indexOf stops at the first match and would not
        // reach a second entry.
        positions.append(received.first());
        // Stamped before the copy for the listeners is made, so that the copy carries the owner
        // too.
        stamp(positions.last(), owner);
        return Change{{positions.last()}, TraderDataManagerTypes::PositionChangeType_Add};
    case POSITION_MODEL_CHANGE_TYPE_UPDATE:
        if (received.isEmpty()) {
            LOG(ERROR) << QStringLiteral("POSITION_MODEL_CHANGE_TYPE_UPDATE中收到的持仓数据为空");
            return std::nullopt;
        }
        return update(positions, received);
    case POSITION_MODEL_CHANGE_TYPE_DELETE:
        if (received.isEmpty()) {
            LOG(ERROR) << QStringLiteral("POSITION_MODEL_CHANGE_TYPE_DELETE中收到的持仓数据为空");
            return std::nullopt;
        }
        return remove(positions, received.first());
    default:
        LOG(ERROR) << QStringLiteral("无法识别slotLOCTraderPositionChanged中的updateType，值[%1]")
                          .arg(static_cast<int>(changeType));
        return std::nullopt;
    }
}

PositionBook::Change PositionBook::refresh(QList<LOCInvestorPositionModel> &positions,
                                           const QList<LOCInvestorPositionModel> &received, const Owner &owner)
{
    // A difference in number is logged but does not stop the refresh. Entries are still matched
    // one by one, and stored positions the report leaves out stay in the list unchanged.
    if (received.size() != positions.size())
        LOG(ERROR) << QStringLiteral("slotLOCTraderPositionChanged,updateType:[%1]。前后持仓数量不符")
                          .arg(static_cast<int>(POSITION_MODEL_CHANGE_TYPE_REFRESH));
    for (const LOCInvestorPositionModel &position : received) {
        const int index = indexOf(positions, position);
        if (index < 0) {
            LOG(ERROR) << QStringLiteral("traderid:[%1], instrumentCode;[%2], direction:[%3]，无法找到原有的持仓")
                              .arg(owner.tradeId, position.instrumentId)
                              .arg(static_cast<int>(position.direction));
            continue;
        }
        // The whole record is overwritten, owner fields included, which is why it has to be
        // stamped again.
        positions[index] = position;
        stamp(positions[index], owner);
    }
    return Change{positions, TraderDataManagerTypes::PositionChangeType_Refresh};
}

std::optional<PositionBook::Change> PositionBook::update(QList<LOCInvestorPositionModel> &positions,
                                                         const QList<LOCInvestorPositionModel> &received)
{
    Change change{{}, TraderDataManagerTypes::PositionChangeType_Update};
    // Positions are taken one by one, so an unknown one does not hold up the rest: of three
    // received with one unknown, two are merged and reported.
    for (const LOCInvestorPositionModel &position : received) {
        const int index = indexOf(positions, position);
        if (index < 0) {
            LOG(ERROR) << QStringLiteral("slotLOCTraderPositionChanged, update.未能找到对应的现有持仓:[%1]-[%2]")
                              .arg(position.instrumentId)
                              .arg(static_cast<int>(position.direction));
            continue;
        }
        merge(positions[index], position);
        // Reports the stored entry after the merge, not the received one, so listeners get the
        // owner and the other fields that merge leaves alone.
        change.reported.append(positions.at(index));
    }
    // With no match at all there is no change to tell, so the caller gets nothing instead of an
    // empty list.
    if (change.reported.isEmpty())
        return std::nullopt;
    return change;
}

std::optional<PositionBook::Change> PositionBook::remove(QList<LOCInvestorPositionModel> &positions,
                                                         const LOCInvestorPositionModel &received)
{
    const int index = indexOf(positions, received);
    if (index < 0) {
        LOG(ERROR) << QStringLiteral("slotLOCTraderPositionChanged, delete.未能找到对应的现有持仓:[%1]-[%2]")
                          .arg(received.instrumentId)
                          .arg(static_cast<int>(received.direction));
        return std::nullopt;
    }
    // takeAt removes the entry and returns it, so the listeners get the position as the list last
    // held it, not the received record that named it.
    return Change{{positions.takeAt(index)}, TraderDataManagerTypes::PositionChangeType_Delete};
}

// A linear search in which the first match wins. The index holds only until the list is next added
// to or removed from.
int PositionBook::indexOf(const QList<LOCInvestorPositionModel> &positions, const LOCInvestorPositionModel &position)
{
    for (int i = 0; i < positions.size(); ++i) {
        const LOCInvestorPositionModel &stored = positions.at(i);
        if (stored.instrumentId == position.instrumentId && stored.direction == position.direction)
            return i;
    }
    return -1;
}

void PositionBook::stamp(LOCInvestorPositionModel &position, const Owner &owner)
{
    position.accountId = owner.tradeId;
    position.accountName = owner.accountName;
}

// Copies figure by figure instead of assigning the record, which would overwrite the owner fields.
// A figure added to the model has to be added here as well, or updates would leave its old value
// in place.
void PositionBook::merge(LOCInvestorPositionModel &stored, const LOCInvestorPositionModel &received)
{
    stored.openAveragePrice = received.openAveragePrice;
    stored.position = received.position;
    stored.yesterdayVolume = received.yesterdayVolume;
    stored.todayVolume = received.todayVolume;
    stored.closeProfit = received.closeProfit;
    stored.positionProfit = received.positionProfit;
    stored.positionProfitByTrade = received.positionProfitByTrade;
    stored.commission = received.commission;
    stored.margin = received.margin;
    stored.positionCost = received.positionCost;
    stored.openCost = received.openCost;
    stored.todayAveragePrice = received.todayAveragePrice;
    stored.yesterdayAveragePrice = received.yesterdayAveragePrice;
}
