#pragma once

#include "custom/orderview/CilckPriceOrderModel.h"
#include "form/trade/AccountOrderHolder.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeOffsetType.h"

#include <QList>
#include <QString>

#include <optional>

// The decisions of the click-price window as pure functions of its copies of
// the accounts' orders and positions and of the quote: the ladder rows, the
// working orders a cancel takes, the captions of the cancel buttons and
// whether an account opens or closes. Nothing here reads a manager or a
// widget.
class ClickPriceOrderPlanner
{
public:
    // Rows in the ladder.
    static constexpr int kLadderRows = 200;

    // 200 rows one tick apart, the first 100 ticks above the last price,
    // typed by the quote prices they meet (a later type wins: last, highest,
    // lowest, best bid, best ask).
    static QList<CilckPriceOrderModel> ladderRows(const InstrumentQuoteModel &quote, float tick, int decimals);

    // Both prices lie on the same tick: closer than half a tick. Without a
    // tick, equal to 0.0001.
    static bool sameTick(double a, double b, double tick);

    // The working orders ('0' or '1') of the instrument over every holder,
    // of one side or, without a side, both.
    static QList<LOCOrderModel> workingOrders(const QList<AccountOrderHolder *> &holders,
                                              const QString &instrumentId,
                                              std::optional<LOCTradeDirectionType> side);
    // Those of a ladder row: its side and its price, on ticks.
    static QList<LOCOrderModel> ordersAtRow(const QList<AccountOrderHolder *> &holders,
                                            const QString &instrumentId, LOCTradeDirectionType side,
                                            double price, double tick);

    static int remainingVolume(const QList<LOCOrderModel> &orders);
    // "撤买%1" style: the base alone when nothing remains.
    static QString cancelCaption(const QString &base, int remaining);

    // One account's offset for a ladder order on the row's side: close when
    // the account itself holds a position on the other side (for a
    // combination: leg 1 on the other side and leg 2 on the row's side),
    // open otherwise.
    static LOCTradeOffsetType accountOffset(const QList<LOCInvestorPositionModel> &positions,
                                            const QString &instrumentId, bool combination,
                                            LOCTradeDirectionType rowDirection);
};
