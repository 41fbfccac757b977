#pragma once

#include "form/trade/panel/InputOrderFormServices.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <memory>

class AccountDetailPanelWidget;
class CombinationPositionPanelWidget;
class CurrentInstrumentRelay;
class InputOrderFormLayout;
class InputOrderPanelWidget;
class NormalInputWidget;
class PositionPanelWidget;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class SelectionTotalsLine;
class TradePanelWidget;
class TraderDataManager;
class TradingWindowAccountFeed;
class TradingWindowLogins;

// The trading window: the account panel above, the order entry and the data
// tabs side by side below, docked in the main window or floating frameless.
// As a listener of every account it feeds the panels, confirms settlement
// statements automatically where the account asks for it and keeps the
// totals line of the ticked accounts. It owns the list of accounts logged
// in through it and their logout, and it hands the instrument chosen
// anywhere in the program to the order-entry widgets. The window keeps its
// frame (floating, docking, compact mode, the account panel's toggle) and
// its operations; each concern behind them is a part of its own: the form
// and its fit (InputOrderFormLayout), the totals line (SelectionTotalsLine),
// the accounts' events (TradingWindowAccountFeed), the logins and the
// logout (TradingWindowLogins) and the current instrument
// (CurrentInstrumentRelay).
//
// GUI thread only: listener calls, timers, callbacks of the engine.
class InputOrderForm : public QWidget, public ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    explicit InputOrderForm(QWidget *parent = nullptr, InputOrderFormServices services = {});
    ~InputOrderForm() override;

    // The FramelessDrag zone of a point in window coordinates; HitNone on
    // the seams.
    static int hitTest(QPoint point, QSize size, bool compact);

    void setCurrentInstrument(QString instrumentId, int volume);
    void addSingleLoginAccount();
    void loadUserAccounts(QString mainAccountName);
    void clearAccounts();
    void logout();
    void setSimpleMode(bool on);
    void refreshSelectedTotals();

    // Written by the main window.
    bool docked = false;

    bool styleSheetLoaded() const { return m_styleSheetLoaded; }
    bool instrumentApplyPending() const;
    // The accounts logged in through this window, in the account panel's
    // order: the panel's rows are the one list, so an account the trader
    // adds or deletes there is logged out, or not, with the others.
    const QList<TraderData *> &accounts() const;
    QPoint floatPosition() const { return m_floatPosition; }
    QSize floatSize() const { return m_floatSize; }
    // The window's minimum height is what its panels need to show their
    // texts whole; narrower, they scroll sideways. Known once the style has
    // polished the window; kept up to date from the first show on.
    void fitMinimumToPanels();
    // The least size at which nothing in the window scrolls sideways: its
    // tables keep the columns they cannot do without, its texts are whole.
    QSize readableSize() const;
    // The place the window takes when it floats, from now on.
    void setFloatGeometry(const QRect &geometry);
    QLabel *labelTotal() const;
    QTabWidget *tradeInfoTabs() const;
    QTabWidget *functionTabs() const;
    QPushButton *accountButton() const;
    QPushButton *floatButton() const;
    QPushButton *simpleButton() const;
    QWidget *dataSide() const;
    QSplitter *splitter() const;
    QWidget *fundWidget() const;
    NormalInputWidget *normalInput() const;
    AccountDetailPanelWidget *accountPanel() const;
    PositionPanelWidget *positionPanel() const;
    CombinationPositionPanelWidget *combinationPanel() const;
    InputOrderPanelWidget *orderPanel() const;
    TradePanelWidget *tradePanel() const;

    // ITraderDataSingleAccountListener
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
    void newDayStatementToConfirm(TraderData *account, const QString &tradingDay) override;

signals:
    void needFloating();
    void needHide();
    void needAccDetail();
    void TradeLogout();
    void NeedSelectedInstrament(QString instrumentId);

protected:
    // Moving and resizing without a system frame: a press on the caption or
    // a border hands the drag to the window system.
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void loadStyleSheet();
    // The window's own buttons, the corner buttons and the panels' picks.
    void connectButtons();
    void accountButtonToggled(bool checked);
    void floatButtonClicked();

    InputOrderFormServices m_services;
    // Gone first at exit when the trader data is torn down before the window.
    QPointer<TraderDataManager> m_traderData;
    bool m_styleSheetLoaded = false;
    QPoint m_floatPosition;
    QSize m_floatSize;
    // The form, owned by the window as its child.
    InputOrderFormLayout *m_layout = nullptr;
    std::unique_ptr<SelectionTotalsLine> m_totals;
    std::unique_ptr<TradingWindowAccountFeed> m_feed;
    std::unique_ptr<TradingWindowLogins> m_logins;
    std::unique_ptr<CurrentInstrumentRelay> m_instrumentRelay;
};
