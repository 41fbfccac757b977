#pragma once

#include "localCondOrder/manager/AutoStopOrderPlanner.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LocalPriceCondOrderModel.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include <optional>

// What becomes of an account's stored automatic stops (isStopLossProfit 1)
// when its trading day moves on, and when a login hands over the positions
// its broker holds. Plain functions of the working orders; the price engine
// applies the plan.
//
// A new trading day makes today's lots older ones, which a close-today
// order no longer closes where the exchange keeps the pools apart: the stops
// of an earlier day's close-today leg become close-yesterday stops, merged
// into the close-yesterday pair of the same prices rather than standing
// beside it (roll). A stop on its way, and its pair, are left to the firing.
//
// After a login (settle) the stops of each position are set against what
// the setting derives from the position the login's lists hold: its lots
// per leg and pool, and its base price. A differing base is a position
// opened anew (closed and bought again at another price while the client
// was off), so the stops are made afresh, the moving stop's watermark
// included; the older lots' average the broker re-marks at each settlement
// is compared only on the day the stops were made, so the daily re-mark
// rebuilds nothing. A position without stored stops gets those its setting
// makes. A position without a setting in force keeps its stops trimmed to
// it, and the lots they leave bare are told. A stop whose position the
// login's list does not hold is paused with words, not deleted: a complete
// answer can be wrong once. It is deleted when the day's trades show the
// position closed or a later login's list lacks it too, and armed again
// when a later list holds the position.
class AutoStopSettlement
{
public:
    using Order = LocalPriceCondOrderModel;
    using Replacement = AutoStopOrderPlanner::Replacement;
    using Busy = AutoStopOrderPlanner::Busy;
    // An instrument and the side of the orders that close its position.
    using Side = QPair<QString, int>;

    // One position of the account as the lists hold it.
    struct Holding {
        QString instrumentId;
        // The side of the orders that close it.
        LOCTradeDirectionType closing = LOCTradeDirectionType_Sell;
        int lots = 0;
        // The stops its setting makes of a position (an average-price
        // mode); none when the setting makes none of a position (per fill,
        // or no setting in force): its stored stops are then only trimmed.
        std::optional<QList<Order>> wanted;
        // The base price of the wanted stops, and the tick they are
        // compared on.
        double base = 0.0;
        double tick = 0.0;
        // The base counts the older lots' average, which the broker
        // re-marks at each settlement.
        bool baseRemarked = false;
        // Why no setting makes stops of it (the settings unread, none in
        // force): the lots its stored stops leave bare are told then. Empty
        // when a setting makes its stops, or per fill.
        QString unprotected;
    };

    enum class Lists {
        // The first login of the run, or the lists replayed as the engine
        // registers: everything is set against them.
        FirstLogin,
        // A later login: what its list lacks is paused or deleted, what it
        // holds again armed; the changes since are the live ones'.
        LaterLogin,
        // No login's lists: the positions as they stand, once the settings
        // are read. Nothing is paused or deleted for want of a position.
        SettingsRead,
        // A closing fill of a position no list holds (one closed while the
        // link was down): its stops go once the day's trades show it
        // closed; nothing else changes.
        ClosingFills,
    };

    struct Login {
        QString accountId;
        Lists lists = Lists::FirstLogin;
        // The account's trading day; 0 while not known (nothing rolls).
        int day = 0;
        QList<Holding> held;
        // The lots the day's trades closed, by side.
        QHash<Side, int> closedToday;
        // The sides set against the lists; all when empty.
        QList<Side> sides;
    };

    static Side sideOf(const QString &instrumentId, LOCTradeDirectionType closing)
    {
        return qMakePair(instrumentId, int(closing));
    }

    // The account's stops set against the login's positions; busy: the
    // stops a firing holds (a position with such a stop is left to the
    // firing); pausedForAbsence: the stops an earlier list paused.
    static Replacement settle(const QVector<Order> &working, const Login &login, const Busy &busy,
                              const QSet<int> &pausedForAbsence);
    // The account's close-today stops of a day before day made
    // close-yesterday stops.
    static Replacement roll(const QVector<Order> &working, const QString &accountId, int day, const Busy &busy);

private:
    // What the stops of one side become when the login holds its position.
    static Replacement held(const QVector<Order> &working, const Login &login, const QList<Order> &stored,
                            const QList<const Holding *> &holdings, const Busy &busy);
    // What the stops of one side become when the login's list lacks it.
    static Replacement absent(const Login &login, const QList<Order> &stored, const QSet<int> &pausedForAbsence);
    // The stops paused by an earlier list armed again.
    static Replacement resumed(const QList<Order> &stored, const QSet<int> &pausedForAbsence,
                               const Replacement &change);
    // Whether the wanted stops stand on another base than the stored ones.
    static bool baseDiffers(const QList<Order> &stored, const QList<Order> &wanted, double tick,
                            LOCTradeDirectionType direction);
    // "自动止盈止损：账号… 合约… 的多头持仓"
    static QString head(const Order &order);
};
