#pragma once

#include "form/trade/panel/InputOrderFormServices.h"

#include <QObject>
#include <QSize>

class AccountDetailPanelWidget;
class CombinationPositionPanelWidget;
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

// The trading window's form and how it fits its room: the caption line with
// the totals and the window's buttons, the account panel above, the order
// entry and the data tabs side by side below in a splitter, the corner
// buttons of the click-price window and the conditional-order dialogs. The
// panels never squeeze their texts over each other: the body scrolls
// sideways where the window is narrower than they need, the entry gives
// way to the data tables where the window is narrow, and the corner buttons
// leave the tab bar for a row of their own where both do not fit.
// GUI thread.
class InputOrderFormLayout : public QObject
{
    Q_OBJECT

public:
    // The corner buttons, in their order; the window connects them.
    struct CornerButtons
    {
        QPushButton *gridOrder = nullptr;
        QPushButton *clickPrice = nullptr;
        QPushButton *rollOver = nullptr;
        QPushButton *autoStopLoss = nullptr;
    };

    // Builds the form under the window with the panels of the services.
    InputOrderFormLayout(QWidget *window, const InputOrderFormServices &services);

    // The tab styles, the splitter's first division and the corner widgets;
    // once the window has its size.
    void dress();

    // The least the panels need: the entry's lines, one account row, the
    // tab captions beside their corner; the body's height follows with
    // updateBodyMinimum.
    void fitMinimumToPanels();
    // The least size at which nothing scrolls sideways.
    QSize readableSize() const;
    // The panels scroll sideways but never up and down: the window keeps the
    // height they need, with room for the sideways scroll bar.
    void updateBodyMinimum();

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The order entry's width where the window has room for it.
    static constexpr int kEntryWidth = 435;

    QLabel *labelTotal() const { return m_labelTotal; }
    QPushButton *logoutButton() const { return m_btnConfigMenu; }
    QPushButton *simpleButton() const { return m_btnSimple; }
    QPushButton *accountButton() const { return m_btnAccount; }
    QPushButton *floatButton() const { return m_btnFloat; }
    QPushButton *hideButton() const { return m_btnHide; }
    const CornerButtons &cornerButtons() const { return m_corner; }
    QWidget *fundWidget() const { return m_fundWidget; }
    QSplitter *splitter() const { return m_splitter; }
    QWidget *entrySide() const { return m_entrySide; }
    QWidget *dataSide() const { return m_dataSide; }
    QTabWidget *functionTabs() const { return m_tabFunctionWidget; }
    QTabWidget *tradeInfoTabs() const { return m_tabTradeInfoWidget; }
    AccountDetailPanelWidget *accountPanel() const { return m_accDetailPanel; }
    NormalInputWidget *normalInput() const { return m_normalInput; }
    LocalStrategyWidget *strategyWidget() const { return m_strategyWidget; }
    PositionPanelWidget *positionPanel() const { return m_positionPanel; }
    CombinationPositionPanelWidget *combinationPanel() const { return m_combinPositionPanel; }
    InputOrderPanelWidget *orderPanel() const { return m_inputOrderPanel; }
    TradePanelWidget *tradePanel() const { return m_tradePanel; }

private:
    // The caption line: the selection total and the window's buttons.
    QWidget *buildTitleBar();
    // The order tabs with the standard order entry.
    void buildEntrySide(const InputOrderFormServices &services);
    // The position, order, trade, conditional-order and log pages.
    void buildDataSide(const InputOrderFormServices &services);
    QWidget *buildCornerButtons();
    void fitSidesToWidth();
    void placeCornerButtons();

    QWidget *const m_window;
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
    QWidget *m_cornerWidget = nullptr;
    CornerButtons m_corner;
    AccountDetailPanelWidget *m_accDetailPanel = nullptr;
    NormalInputWidget *m_normalInput = nullptr;
    LocalStrategyWidget *m_strategyWidget = nullptr;
    PositionPanelWidget *m_positionPanel = nullptr;
    CombinationPositionPanelWidget *m_combinPositionPanel = nullptr;
    InputOrderPanelWidget *m_inputOrderPanel = nullptr;
    TradePanelWidget *m_tradePanel = nullptr;
};
