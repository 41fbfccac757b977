#pragma once

#include "form/trade/panel/PositionClearShortfall.h"
#include "form/trade/panel/PositionCloseStep.h"
#include "form/trade/panel/PositionTableData.h"
#include "form/trade/panel/TradePanelServices.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// The closes of one clear-all, from their sends until the broker has
// answered each: the lots the clear could not close are then named in the
// log view and in a box titled "一键清仓" (PositionClearShortfall). A close
// planned from the books can still be refused: another terminal closed some
// of the lots between the plan and the send ("CTP:平昨仓位不足"), and the
// broker refuses the whole close. Nothing is sent again; the trader is told
// which account, instrument and side still hold how many lots, and why.
//
// The broker's answers are waited for up to clearCloseAnswerLimitMs after
// the last send; closes still unanswered then are named as such and the
// report goes on with what the books say. The object ends itself after its report.
//
// GUI thread: the trader data's notifications, the engine's completions and
// the limit's timer arrive there. It belongs to the position panel (its Qt
// parent); a panel destroyed meanwhile ends it with a line saying so.
class PositionClearCloses : public QObject, private ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    using Plan = std::function<QList<PositionCloseStep>(const PositionTableData &row)>;
    // Runs one planned step: a refusal is logged; an order is sent, and
    // failed hears later when the engine could not send it (its result).
    // Returns the order's key, empty when none went to the engine.
    using Send = std::function<QString(const PositionCloseStep &step, const std::function<void(int result)> &failed)>;

    PositionClearCloses(TradePanelServices services, Plan plan, Send send, QObject *parent);
    ~PositionClearCloses() override;

    // Plans and sends the closes of one row of the books.
    void closeRow(const PositionTableData &row);
    // Every row is sent: the report follows once each close is answered.
    void allSent();

private:
    struct Close
    {
        PositionClearShortfall::Position position;
        QString orderKey;
        int volume = 0;
        bool answered = false;
    };

    // ITraderDataSingleAccountListener
    void traderStatusChanged(TraderData *account, TraderStatus status) override;
    void orderChanged(TraderData *account, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType type) override;
    void orderError(TraderData *account, TradeOrderErrorSourceType source, int errorId, QString errorMsg,
                    const LOCOrderModel &order) override;

    // The reasons a refusal step leaves lots open, one per position it holds back.
    void holdBack(const PositionTableData &row, const PositionCloseStep &step);
    void notSent(int index, int result);
    // Takes the answers the books hold; reports once none is awaited.
    void settle();
    // "account(order key)" of each close no answer reached.
    QStringList unansweredCloses() const;
    void report(const QStringList &unanswered);
    int openLots(const PositionClearShortfall::Position &position) const;

    const TradePanelServices m_services;
    const Plan m_plan;
    const Send m_send;
    QList<Close> m_closes;
    QList<PositionClearShortfall::Reason> m_reasons;
    QTimer m_limit;
    bool m_allSent = false;
    bool m_reported = false;
};
