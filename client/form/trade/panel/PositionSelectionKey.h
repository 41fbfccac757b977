#pragma once

#include "form/trade/panel/PositionTableData.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The position the user selected in the position panel, by what it is (its
// accounts with their hedge flags, the instrument and the direction), not by
// the row it stood in: a rebuild or a sort between the selection and a close
// moves rows, and a close must still take the position the user chose.
class PositionSelectionKey
{
public:
    static PositionSelectionKey of(const PositionTableData &row);

    // The index of the first row of the key's instrument and direction that
    // holds one of its account positions; -1 when none does.
    int indexIn(const QList<PositionTableData> &rows) const;
    // That row with only the key's account positions, which are all a close
    // of the selection may touch; empty when the position is gone.
    std::optional<PositionTableData> rowIn(const QList<PositionTableData> &rows) const;

    QString instrumentId;
    LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
    QList<QPair<QString, LOCTradeHedgeType>> accounts;

private:
    bool holds(const PositionAccountItem &item) const;
};
