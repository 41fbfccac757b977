#pragma once

#include "form/trade/panel/PositionTableData.h"
#include "form/trade/panel/TradePanelServices.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// One run of "一键清仓" once the trader has said yes: the cancels of every
// working order of the selected logged-in accounts, then the closes of every
// row. The closes are planned only once the broker has answered each of
// those cancels (the order reported cancelled or done, the cancel refused,
// or its account gone), from the books as they stand then: the lots a
// cancelled close held count as closable again, and lots a refused cancel
// still holds are not sent into the broker's refusal. Planned at the cancels'
// moment, a close outside SHFE and INE asked for lots the broker still held
// frozen, and the whole order was refused. A broker that answers nothing
// within answerLimitMs does not hold the closes back: they go for what can
// be closed then, and the unanswered cancels are named.
//
// GUI thread: the trader data's notifications, the cancels' completions and
// the limit's timer all arrive there. The run belongs to the position panel
// (its Qt parent); a panel destroyed meanwhile ends it with a line saying so.
class PositionClearRun : public QObject, private ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    using Rows = std::function<QList<PositionTableData>()>;
    using CloseRow = std::function<void(const PositionTableData &row)>;

    // rows: the panel's rows when the closes are planned; closeRow: plans
    // and sends the clear's closes of one row.
    PositionClearRun(TradePanelServices services, Rows rows, CloseRow closeRow, QObject *parent);
    ~PositionClearRun() override;

    // Sends the cancels; the closes follow once every cancel has its answer,
    // at once when there was none to send. finished() ends the run either way.
    void start();

signals:
    void finished();

private:
    struct Cancel
    {
        QString tradeId;
        QString orderKey;
        QString accountName;
        QString record;
    };

    // ITraderDataSingleAccountListener
    void traderStatusChanged(TraderData *account, TraderStatus status) override;
    void orderChanged(TraderData *account, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType type) override;
    // A cancel's end comes as orderAction, the other returns as orderChanged.
    void orderAction(TraderData *account, const LOCOrderModel &order) override;
    void orderActionError(TraderData *account, TradeOrderErrorSourceType source, int errorId, QString errorMsg,
                          const LOCOrderModel &order) override;

    // Whether the broker has answered the cancel: its order is no longer
    // working in the account's book, or the account is no longer logged in.
    bool answered(const Cancel &cancel) const;
    void dropAnswered();
    void dropCancel(const QString &tradeId, const QString &orderKey);
    // The closes, once.
    void closeRows();

    const TradePanelServices m_services;
    const Rows m_rows;
    const CloseRow m_closeRow;
    QList<Cancel> m_waiting;
    QTimer m_limit;
    bool m_cancelsSent = false;
    bool m_closed = false;
};
