#pragma once

#include "form/trade/panel/InputOrderFormServices.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

class AccountDetailPanelWidget;
class CombinationPositionPanelWidget;
class CustomTabStyle;
class InputOrderPanelWidget;
class LocalStrategyWidget;
class NormalInputWidget;
class PositionPanelWidget;
class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class TradePanelWidget;
class TraderDataManager;

// The trading window: the account panel above, the order entry and the data
// tabs side by side below, docked in the main window or floating frameless.
// As a listener of every account it feeds the panels, confirms settlement
// statements automatically where the account asks for it and keeps the
// totals line of the ticked accounts. It owns the list of accounts logged
// in through it and their logout, and it hands the instrument chosen
// anywhere in the program to the order-entry widgets.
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
    bool instrumentApplyPending() const { return m_instrumentApplyPending; }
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
    QLabel *labelTotal() const { return m_labelTotal; }
    QTabWidget *tradeInfoTabs() const { return m_tabTradeInfoWidget; }
    QTabWidget *functionTabs() const { return m_tabFunctionWidget; }
    QPushButton *accountButton() const { return m_btnAccount; }
    QPushButton *floatButton() const { return m_btnFloat; }
    QPushButton *simpleButton() const { return m_btnSimple; }
    QWidget *dataSide() const { return m_dataSide; }
    QSplitter *splitter() const { return m_splitter; }
    QWidget *fundWidget() const { return m_fundWidget; }
    NormalInputWidget *normalInput() const { return m_normalInput; }
    AccountDetailPanelWidget *accountPanel() const { return m_accDetailPanel; }
    PositionPanelWidget *positionPanel() const { return m_positionPanel; }
    CombinationPositionPanelWidget *combinationPanel() const { return m_combinPositionPanel; }
    InputOrderPanelWidget *orderPanel() const { return m_inputOrderPanel; }
    TradePanelWidget *tradePanel() const { return m_tradePanel; }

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
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildForm();
    // The caption line: the selection total and the window's buttons.
    QWidget *buildTitleBar();
    // The order tabs with the standard order entry.
    void buildEntrySide();
    // The position, order, trade, conditional-order and log pages.
    void buildDataSide();
    void loadStyleSheet();
    QWidget *buildCornerButtons();
    void fitSidesToWidth();
    void placeCornerButtons();
    void applyCurrentInstrument(QString instrumentId, int volume);
    void accountButtonToggled(bool checked);
    void updateBodyMinimum();
    void showTotalsText();
    void floatButtonClicked();
    void removeAccountRows(TraderData *account);
    QList<LOCInvestorPositionModel> withExchangeRates(TraderData *account,
                                                      QList<LOCInvestorPositionModel> positions) const;
    static QString orderLine(const QString &prefix, const LOCOrderModel &order);

    InputOrderFormServices m_services;
    // Gone first at exit when the trader data is torn down before the window.
    QPointer<TraderDataManager> m_traderData;
    bool m_styleSheetLoaded = false;
    bool m_instrumentApplyPending = false;
    QString m_currentInstrument;
    // The totals line whole; the label may show it broken into lines.
    QString m_totalsText;
    QPoint m_floatPosition;
    QSize m_floatSize;
    CustomTabStyle *m_tabStyle = nullptr;

    QLabel *m_labelTotal = nullptr;
    QPushButton *m_btnConfigMenu = nullptr;
    QPushButton *m_btnSimple = nullptr;
    QPushButton *m_btnAccount = nullptr;
    QPushButton *m_btnFloat = nullptr;
    QPushButton *m_btnHide = nullptr;
    QWidget *m_fundWidget = nullptr;
    QScrollArea *m_bodyScroll = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_entrySide = nullptr;
    QWidget *m_dataSide = nullptr;
    QTabWidget *m_tabFunctionWidget = nullptr;
    QTabWidget *m_tabInputWidget = nullptr;
    QTabWidget *m_tabTradeInfoWidget = nullptr;
    // "网格下单", "点价下单" and the two dialogs' buttons.
    QWidget *m_cornerButtons = nullptr;
    AccountDetailPanelWidget *m_accDetailPanel = nullptr;
    NormalInputWidget *m_normalInput = nullptr;
    LocalStrategyWidget *m_strategyWidget = nullptr;
    PositionPanelWidget *m_positionPanel = nullptr;
    CombinationPositionPanelWidget *m_combinPositionPanel = nullptr;
    InputOrderPanelWidget *m_inputOrderPanel = nullptr;
    TradePanelWidget *m_tradePanel = nullptr;
};
