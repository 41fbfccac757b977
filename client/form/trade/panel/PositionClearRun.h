#pragma once

#include "form/trade/panel/PositionClearCloses.h"
#include "form/trade/panel/PositionClosePlanner.h"
#include "form/trade/panel/PositionTableData.h"
#include "form/trade/panel/TradePanelServices.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// One run of "一键清仓" once the trader has said yes: the cancels of every
// working order of the selected logged-in accounts, then the closes of every
// position those accounts hold. The closes are planned from the accounts'
// books as the trader data holds them (PositionBookRows), never from the
// panel's rows, and only once the books are final for every order cancelled
// (PositionClosePlanner::clearWait): the broker has answered the cancel (the
// order reported cancelled or done, the cancel refused, or its account gone)
// and, for an order that traded, the book holds the fills its traded volume
// counts. A broker sends an order's "全部成交" return before its trade
// returns: an order that fills as its cancel arrives shows done while its
// account's lots still hold what the fill closed, and a close planned then
// asks for lots no longer held ("平仓量超过持仓量") and leaves the rest open.
// The lots a cancelled close held count as closable again; lots a refused
// cancel still holds are not sent into the broker's refusal.
//
// A broker that answers nothing within answerLimitMs does not hold the
// closes back: they go for what can be closed then, and the unanswered
// cancels are named. An account whose fills have not all come by then
// closes nothing in that instrument (its book is known to be behind): that
// is logged and the trader is told to check the position.
//
// The closes go out once; what they could not close is named once the broker
// has answered each (PositionClearCloses, which outlives the run).
//
// GUI thread: the trader data's notifications, the cancels' completions and
// the limit's timer all arrive there. The run belongs to the position panel
// (its Qt parent); a panel destroyed meanwhile ends it with a line saying so.
class PositionClearRun : public QObject, private ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    // plan: the clear's closes of one row of the books; send: runs one step.
    PositionClearRun(TradePanelServices services, PositionClearCloses::Plan plan, PositionClearCloses::Send send,
                     QObject *parent);
    ~PositionClearRun() override;

    // Sends the cancels; the closes follow once the books are final for
    // every cancelled order, at once when there was none to send. finished()
    // ends the run either way, once the closes are sent.
    void start();

signals:
    void finished();

private:
    struct Cancel
    {
        QString tradeId;
        QString orderKey;
        QString accountName;
        QString instrumentId;
        QString record;
        bool refused = false;
    };

    // ITraderDataSingleAccountListener
    void traderStatusChanged(TraderData *account, TraderStatus status) override;
    void orderChanged(TraderData *account, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType type) override;
    // A cancel's end comes as orderAction, the other returns as orderChanged.
    void orderAction(TraderData *account, const LOCOrderModel &order) override;
    void orderActionError(TraderData *account, TradeOrderErrorSourceType source, int errorId, QString errorMsg,
                          const LOCOrderModel &order) override;
    // The fills the closes wait for.
    void tradeChanged(TraderData *account, const QList<LOCTradeModel> &trades,
                      TraderDataManagerTypes::TradeChangeType type) override;

    // What the cancelled order still holds the closes back for, as its
    // account's book stands now.
    PositionClosePlanner::ClearWait waitOf(const Cancel &cancel) const;
    void dropAnswered();
    void markRefused(const QString &tradeId, const QString &orderKey);
    // At the limit: names what never came, then closes.
    void closeAtLimit();
    // The closes, once.
    void closeRows();

    const TradePanelServices m_services;
    const PositionClearCloses::Plan m_plan;
    const PositionClearCloses::Send m_send;
    // The accounts cleared: those selected when the trader said yes.
    QStringList m_accounts;
    QList<Cancel> m_waiting;
    // (trade id, instrument) whose fills had not all come at the limit.
    QSet<QPair<QString, QString>> m_behind;
    QTimer m_limit;
    bool m_cancelsSent = false;
    bool m_closed = false;
};
