#include "form/trade/panel/InputOrderFormLayout.h"

#include "coreWidgets/FlowLayout.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/CombinationPositionPanelWidget.h"
#include "form/trade/panel/CustomTabStyle.h"
#include "form/trade/panel/InputOrderPanelWidget.h"
#include "form/trade/panel/PositionPanelWidget.h"
#include "form/trade/panel/TradePanelWidget.h"
#include "localStrategy/widgets/LocalStrategyWidget.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QHBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QHBoxLayout(page);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

constexpr int kSplitterMinimumHeight = 300;

// Every caption of the tab bar whole: the bar and its corner widget ask for
// the room instead of scrolling their tabs out of sight.
void wholeTabs(QTabWidget *tabs)
{
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
}

// The tab bar gets what the corner widget leaves, and the corner widget
// takes the width it would like: the tab widget's own minimum counts only the
// least the corner could do with, and the last tabs would lie under it.
void keepTabsBesideCorner(QTabWidget *tabs)
{
    int needed = tabs->tabBar()->sizeHint().width();
    for (Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner}) {
        if (QWidget *widget = tabs->cornerWidget(corner))
            needed += widget->sizeHint().width();
    }
    tabs->setMinimumWidth(std::max(tabs->minimumSizeHint().width(), needed));
}

// The height of a table that shows its header, one row and its sideways
// scroll bar.
int oneRowHeight(QTableWidget *table)
{
    return table->horizontalHeader()->sizeHint().height() + table->verticalHeader()->defaultSectionSize()
           + table->horizontalScrollBar()->sizeHint().height() + 2 * table->frameWidth();
}

QPushButton *titleButton(const QString &name, const QString &caption, int width, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Wide enough for its caption whatever the font, so neighbouring
    // captions never run together.
    button->setMinimumWidth(std::max(width, button->fontMetrics().horizontalAdvance(caption) + 16));
    button->setMaximumHeight(25);
    return button;
}

} // namespace

InputOrderFormLayout::InputOrderFormLayout(QWidget *window, const InputOrderFormServices &services)
    : QObject(window)
    , m_window(window)
{
    window->setObjectName("InputOrderForm");
    window->setWindowTitle("InputOrderForm");
    window->resize(1401, 468);
    window->setMinimumSize(0, 0);

    auto *verticalLayout = new QVBoxLayout(window);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    verticalLayout->addWidget(buildTitleBar());

    // Where the window is narrower or lower than the panels need (docked in
    // a main window at its default size), they scroll rather than squeeze
    // their texts over each other.
    m_bodyScroll = new QScrollArea(window);
    m_bodyScroll->setObjectName("bodyScroll");
    m_bodyScroll->setFrameShape(QFrame::NoFrame);
    m_bodyScroll->setWidgetResizable(true);
    auto *body = new QWidget;
    body->setObjectName("widget");
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setSpacing(0);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyScroll->setWidget(body);
    verticalLayout->addWidget(m_bodyScroll);

    m_fundWidget = new QWidget(body);
    m_fundWidget->setObjectName("fundWidget");
    m_fundWidget->setMinimumSize(100, 50);
    auto *fundLayout = new QGridLayout(m_fundWidget);
    fundLayout->setSpacing(6);
    fundLayout->setVerticalSpacing(0);
    fundLayout->setContentsMargins(0, 0, 0, 0);
    m_accDetailPanel = new AccountDetailPanelWidget(m_fundWidget, services.panels);
    m_accDetailPanel->setObjectName("accDetailPanel");
    m_accDetailPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    fundLayout->addWidget(m_accDetailPanel, 0, 0);
    bodyLayout->addWidget(m_fundWidget);

    m_splitter = new QSplitter(Qt::Horizontal, body);
    m_splitter->setObjectName("splitter");
    m_splitter->setMinimumHeight(kSplitterMinimumHeight);
    m_splitter->setOpaqueResize(true);
    m_splitter->setChildrenCollapsible(false);
    bodyLayout->addWidget(m_splitter);

    buildEntrySide(services);
    buildDataSide(services);

    for (QTabWidget *tabs : {m_tabFunctionWidget, m_tabInputWidget, m_tabTradeInfoWidget})
        tabs->setCurrentIndex(0);
}

QWidget *InputOrderFormLayout::buildTitleBar()
{
    auto *titleWidget = new QWidget(m_window);
    titleWidget->setObjectName("titleWidget");
    auto *titleLayout = new QHBoxLayout(titleWidget);
    titleLayout->setSpacing(6);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(new QLabel(titleWidget));
    // The totals take what the buttons leave and break into lines at their
    // blanks where one line does not fit, so that no figure is cut.
    m_labelTotal = new QLabel(titleWidget);
    m_labelTotal->setObjectName("labelTotal");
    m_labelTotal->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLayout->addWidget(m_labelTotal, 1);
    m_btnConfigMenu = titleButton("btnConfigMenu", tr("退出交易"), 70, titleWidget);
    m_btnSimple = titleButton("btnSimple", tr("精简"), 40, titleWidget);
    m_btnSimple->setCheckable(true);
    m_btnAccount = titleButton("btnAccount", tr("账号"), 40, titleWidget);
    m_btnAccount->setCheckable(true);
    m_btnAccount->setChecked(true);
    m_btnFloat = titleButton("btnFloat", tr("停靠"), 40, titleWidget);
    m_btnFloat->setToolTip(tr("停靠"));
    m_btnHide = titleButton("btnHide", tr("关闭"), 40, titleWidget);
    m_btnHide->setToolTip(tr("关闭"));
    for (QPushButton *button : {m_btnConfigMenu, m_btnSimple, m_btnAccount, m_btnFloat, m_btnHide})
        titleLayout->addWidget(button, 0, Qt::AlignTop);
    return titleWidget;
}

void InputOrderFormLayout::buildEntrySide(const InputOrderFormServices &services)
{
    m_entrySide = new QWidget(m_splitter);
    m_entrySide->setObjectName("widget_2");
    m_entrySide->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *entryLayout = new QVBoxLayout(m_entrySide);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    m_tabFunctionWidget = new QTabWidget(m_entrySide);
    m_tabFunctionWidget->setObjectName("tabFunctionWidget");
    m_tabFunctionWidget->setTabPosition(QTabWidget::West);
    wholeTabs(m_tabFunctionWidget);
    entryLayout->addWidget(m_tabFunctionWidget);
    auto *orderTab = new QWidget;
    orderTab->setObjectName("tab_2");
    m_tabInputWidget = new QTabWidget(orderTab);
    m_tabInputWidget->setObjectName("tabInputWidget");
    wholeTabs(m_tabInputWidget);
    pageLayout(orderTab)->addWidget(m_tabInputWidget);
    m_tabFunctionWidget->addTab(orderTab, tr("下单"));
    auto *normalTab = new QWidget;
    normalTab->setObjectName("tab_6");
    m_normalInput = new NormalInputWidget(normalTab, services.orderEntry);
    m_normalInput->setObjectName("normalInput");
    pageLayout(normalTab)->addWidget(m_normalInput);
    m_tabInputWidget->addTab(normalTab, tr("普通下单"));
    m_splitter->addWidget(m_entrySide);
}

void InputOrderFormLayout::buildDataSide(const InputOrderFormServices &services)
{
    m_dataSide = new QWidget(m_splitter);
    m_dataSide->setObjectName("widget_3");
    auto *dataLayout = new QVBoxLayout(m_dataSide);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    m_tabTradeInfoWidget = new QTabWidget(m_dataSide);
    m_tabTradeInfoWidget->setObjectName("tabTradeInfoWidget");
    m_tabTradeInfoWidget->setMinimumSize(0, 0);
    wholeTabs(m_tabTradeInfoWidget);
    // Narrower than its captions, the bar scrolls them: each stays whole.
    m_tabTradeInfoWidget->setUsesScrollButtons(true);
    dataLayout->addWidget(m_tabTradeInfoWidget);
    m_splitter->addWidget(m_dataSide);

    const auto addPage = [this](const char *pageName, const QString &caption, QWidget *panel) {
        auto *page = new QWidget;
        page->setObjectName(pageName);
        if (panel) {
            panel->setParent(page);
            pageLayout(page)->addWidget(panel);
        } else {
            pageLayout(page);
        }
        m_tabTradeInfoWidget->addTab(page, caption);
    };
    m_positionPanel = new PositionPanelWidget(nullptr, services.panels);
    m_positionPanel->setObjectName("positionPanel");
    addPage("tab_4", tr("持仓"), m_positionPanel);
    m_combinPositionPanel = new CombinationPositionPanelWidget(nullptr, services.panels);
    m_combinPositionPanel->setObjectName("combinPositionPanel");
    addPage("tab_7", tr("组合持仓"), m_combinPositionPanel);
    m_inputOrderPanel = new InputOrderPanelWidget(nullptr, services.orderPanel);
    m_inputOrderPanel->setObjectName("inputOrderPanel");
    addPage("tab_8", tr("委托"), m_inputOrderPanel);
    m_tradePanel = new TradePanelWidget(nullptr, services.panels);
    m_tradePanel->setObjectName("tradePanel");
    addPage("tab_9", tr("成交"), m_tradePanel);
    QWidget *condList = services.createCondOrderList ? services.createCondOrderList(nullptr) : nullptr;
    if (condList)
        condList->setObjectName("widgetCondOrderPanel");
    addPage("tab_11", tr("条件/策略"), condList);
    QWidget *logView = services.createLogView ? services.createLogView(nullptr) : nullptr;
    if (logView)
        logView->setObjectName("widget_5");
    addPage("tabLog", tr("日志"), logView);
}

void InputOrderFormLayout::dress()
{
    for (QTabWidget *tabs : {m_tabFunctionWidget, m_tabInputWidget, m_tabTradeInfoWidget})
        tabs->setAttribute(Qt::WA_StyledBackground);
    auto *tabStyle = new CustomTabStyle;
    tabStyle->setParent(m_window);
    m_tabFunctionWidget->tabBar()->setStyle(tabStyle);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kEntryWidth, m_window->width() - kEntryWidth});
    m_splitter->installEventFilter(this);

    m_cornerWidget = buildCornerButtons();
    m_tabTradeInfoWidget->setCornerWidget(m_cornerWidget, Qt::TopRightCorner);
    m_tabTradeInfoWidget->installEventFilter(this);

    m_strategyWidget = new LocalStrategyWidget(m_tabInputWidget);
    m_tabInputWidget->setCornerWidget(m_strategyWidget, Qt::TopRightCorner);
}

QWidget *InputOrderFormLayout::buildCornerButtons()
{
    auto *corner = new QWidget(m_tabTradeInfoWidget);
    corner->setObjectName("cornerButtons");
    auto *layout = new FlowLayout(corner);
    layout->setContentsMargins(1, 1, 1, 1);
    const auto add = [&](const QString &caption, int minimumWidth) {
        auto *button = new QPushButton(caption, corner);
        button->setMinimumSize(minimumWidth, 23);
        layout->addWidget(button);
        return button;
    };
    m_corner.gridOrder = add(tr("网格下单"), 60);
    m_corner.clickPrice = add(tr("点价下单"), 60);
    m_corner.rollOver = add(tr("移仓换月(内测)"), 60);
    m_corner.autoStopLoss = add(tr("自动止盈止损(内测)"), 80);
    return corner;
}

// Squeezed below their own minimum, the entry would draw its lines over each
// other and the account table would hide its one row.
void InputOrderFormLayout::fitMinimumToPanels()
{
    m_window->ensurePolished();
    // The entry keeps the width its lines need, whatever minimum it was
    // given for a window of its own.
    m_normalInput->setMinimumWidth(m_normalInput->layout()->minimumSize().width());
    m_splitter->setMinimumHeight(std::max(kSplitterMinimumHeight, m_entrySide->minimumSizeHint().height()));
    m_fundWidget->setMinimumHeight(std::max(m_fundWidget->minimumHeight(), oneRowHeight(m_accDetailPanel->dataTable())));
    keepTabsBesideCorner(m_tabInputWidget);
}

QSize InputOrderFormLayout::readableSize() const
{
    const int frame = 2 * m_bodyScroll->frameWidth();
    const int body = m_bodyScroll->widget()->minimumSizeHint().width() + frame;
    const int title = m_labelTotal->parentWidget()->minimumSizeHint().width();
    // Beside the entry, the orders table with the columns it never leaves
    // out, within the data tabs' frame.
    const int tabsFrame = std::max(0, m_dataSide->width() - m_inputOrderPanel->width());
    const int orders = m_entrySide->minimumSizeHint().width() + m_splitter->handleWidth() + tabsFrame
                       + m_inputOrderPanel->leastReadableWidth() + frame;
    return QSize(std::max({body, title, orders}), m_window->minimumHeight());
}

void InputOrderFormLayout::updateBodyMinimum()
{
    QWidget *body = m_bodyScroll->widget();
    const int height = body->minimumSizeHint().height() + m_bodyScroll->horizontalScrollBar()->sizeHint().height();
    m_bodyScroll->setMinimumHeight(height);
    // Asked of the title itself: the lines of the totals may have changed
    // just now, which this window's layout learns only from a posted request.
    m_window->setMinimumHeight(m_labelTotal->parentWidget()->minimumSizeHint().height() + height);
}

bool InputOrderFormLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_splitter && event->type() == QEvent::Resize)
        fitSidesToWidth();
    if (watched == m_tabTradeInfoWidget && event->type() == QEvent::Resize)
        placeCornerButtons();
    return QObject::eventFilter(watched, event);
}

// Where the window cannot give the data side the room its tabs and their
// buttons take side by side (docked beside the quote list, or floating
// beside a main window of the default size), the order entry keeps only the
// width it needs and its only tab's caption "下单" gives way, so that the
// data tables keep as many columns as they can.
void InputOrderFormLayout::fitSidesToWidth()
{
    // Compact mode shows the entry alone.
    if (m_dataSide->isHidden())
        return;
    const int dataRoom = m_tabTradeInfoWidget->tabBar()->sizeHint().width() + m_cornerWidget->sizeHint().width();
    const bool narrow = m_splitter->width() - kEntryWidth - m_splitter->handleWidth() < dataRoom;
    if (narrow != m_tabFunctionWidget->tabBarAutoHide())
        m_tabFunctionWidget->setTabBarAutoHide(narrow);
    const int entry = narrow ? m_entrySide->minimumSizeHint().width() : kEntryWidth;
    if (m_splitter->sizes().value(0) != entry && (narrow || m_splitter->sizes().value(0) < entry))
        m_splitter->setSizes({entry, m_splitter->width() - entry - m_splitter->handleWidth()});
}

// Beside the data tabs while the tab bar and the buttons both fit there, in
// a row of their own above the tabs otherwise: in the corner the buttons
// would lie over the last tabs or be cut at the window's edge.
void InputOrderFormLayout::placeCornerButtons()
{
    const int needed = m_tabTradeInfoWidget->tabBar()->sizeHint().width() + m_cornerWidget->sizeHint().width();
    const bool beside = m_tabTradeInfoWidget->width() >= needed;
    if (beside == (m_tabTradeInfoWidget->cornerWidget(Qt::TopRightCorner) == m_cornerWidget))
        return;
    auto *dataLayout = static_cast<QVBoxLayout *>(m_dataSide->layout());
    if (beside) {
        dataLayout->removeWidget(m_cornerWidget);
        m_tabTradeInfoWidget->setCornerWidget(m_cornerWidget, Qt::TopRightCorner);
    } else {
        m_tabTradeInfoWidget->setCornerWidget(nullptr, Qt::TopRightCorner);
        dataLayout->insertWidget(0, m_cornerWidget);
    }
    m_cornerWidget->show();
}
