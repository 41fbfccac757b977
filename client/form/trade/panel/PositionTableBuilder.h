#pragma once

#include "form/trade/panel/PositionTableData.h"
#include "model/InstrumentModel.h"
#include "model/LOCOrderModel.h"
#include "model/TraderDataManagerTypes.h"

#include <QDate>
#include <QList>

#include <functional>
#include <optional>

// The position panel's arithmetic, apart from its table: how the stored
// positions follow a change, how account positions merge into rows and how
// many contracts working closes already hold. Plain functions of their
// arguments; GUI thread in the client, any thread in tests.
class PositionTableBuilder
{
public:
    using TraderData = TraderDataManagerTypes::TraderData;
    using PositionChangeType = TraderDataManagerTypes::PositionChangeType;
    // The account of a trade id, null when it is not known.
    using AccountLookup = std::function<const TraderData *(const QString &tradeId)>;
    // The instrument's reference data, with its product.
    struct Reference {
        InstrumentModel instrument;
        ProductModel product;
    };
    using ReferenceLookup = std::function<std::optional<Reference>(const QString &instrumentId)>;

    // Takes a change of one account's positions into the stored list.
    static void applyChange(QList<LOCInvestorPositionModel> &positions, const QList<LOCInvestorPositionModel> &list,
                            PositionChangeType type);
    // One row per position (detail) or per instrument and direction (merged).
    static QList<PositionTableData> buildRows(const QList<LOCInvestorPositionModel> &positions, bool merged,
                                              const AccountLookup &accounts, const ReferenceLookup &reference,
                                              const QDate &today);
    static void mergePosition(PositionTableData &row, const LOCInvestorPositionModel &position);
    // Remaining volume of the working closes that act on the position.
    static int pendingCloseVolume(const LOCInvestorPositionModel &position, const QList<LOCOrderModel> &orders);
    // Four keys of a stored position: account, instrument, direction, hedge.
    static bool sameKeys(const LOCInvestorPositionModel &a, const LOCInvestorPositionModel &b);
};
