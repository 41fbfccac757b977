#pragma once

#include "form/trade/panel/TradePanelServices.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"

#include <QCoreApplication>

#include <functional>

class AccountDetailPanelWidget;
class CombinationPositionPanelWidget;
class InputOrderPanelWidget;
class NormalInputWidget;
class PositionPanelWidget;
class TradePanelWidget;

// What the trading window does with every account's trading events: the
// account panel's row follows each of them; the ticked accounts' orders,
// fills and positions go to their panels, and an account unticked or out of
// the normal state leaves them; a position change refreshes the entry's
// close maxima; order and cancel errors go to the log view; a statement
// that asks for it this month is confirmed at once; a funds change or a
// tick refreshes the totals line. The window, registered with the trader
// data as the listener, hands every call on to it. GUI thread.
class TradingWindowAccountFeed : public ITraderDataSingleAccountListener
{
    Q_DECLARE_TR_FUNCTIONS(TradingWindowAccountFeed)

public:
    struct Panels
    {
        AccountDetailPanelWidget *accounts = nullptr;
        PositionPanelWidget *positions = nullptr;
        CombinationPositionPanelWidget *combinations = nullptr;
        InputOrderPanelWidget *orders = nullptr;
        TradePanelWidget *trades = nullptr;
        NormalInputWidget *entry = nullptr;
    };

    // window: the parent of a failed confirmation's box; totalsChanged
    // refreshes the totals line.
    TradingWindowAccountFeed(const Panels &panels, const TradePanelServices &services, QWidget *window,
                             std::function<void()> totalsChanged);

    void traderStatusChanged(TraderData *account, TraderStatus status) override;
    void tradingAccountChanged(TraderData *account, const LOCTradingAccountModel &funds, bool updated) override;
    void positionChanged(TraderData *account, const QList<LOCInvestorPositionModel> &positions,
                         TraderDataManagerTypes::PositionChangeType type) override;
    void settlementInfoConfirmChanged(TraderData *account, const LOCSettlementInfoConfirm &confirm,
                                      bool unconfirmed) override;
    void orderChanged(TraderData *account, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType type) override;
    void orderError(TraderData *account, TradeOrderErrorSourceType source, int errorId, QString errorText,
                    const LOCOrderModel &order) override;
    void orderAction(TraderData *account, const LOCOrderModel &order) override;
    void orderActionError(TraderData *account, TradeOrderErrorSourceType source, int errorId, QString errorText,
                          const LOCOrderModel &order) override;
    void tradeChanged(TraderData *account, const QList<LOCTradeModel> &trades,
                      TraderDataManagerTypes::TradeChangeType type) override;
    void accountSelectedChanged(TraderData *account, bool selected) override;
    void currentAccountChanged(TraderData *account, bool current) override;
    void tradingDayChanged(TraderData *account, const QString &tradingDay) override;
    // As at a login: a line in the log view naming the account, and its
    // statement shown to confirm (after this notification, from the event
    // loop). Not while the month confirms the account's statements by
    // itself, nor once it is confirmed.
    void newDayStatementToConfirm(TraderData *account, const QString &tradingDay) override;

private:
    void removeAccountRows(TraderData *account);
    // Whether the account's statements confirm by themselves this month
    // (the trader ticked "当月无需确认").
    bool confirmsItselfThisMonth(const TraderData *account) const;
    QList<LOCInvestorPositionModel> withExchangeRates(TraderData *account,
                                                      QList<LOCInvestorPositionModel> positions) const;
    static QString orderLine(const QString &prefix, const LOCOrderModel &order);

    const Panels m_panels;
    const TradePanelServices &m_services;
    QWidget *const m_window;
    const std::function<void()> m_totalsChanged;
};
