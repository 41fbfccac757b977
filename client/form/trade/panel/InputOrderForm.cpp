#include "form/trade/panel/InputOrderForm.h"

#include "coreWidgets/FlowLayout.h"
#include "coreWidgets/FramelessDrag.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/CombinationPositionPanelWidget.h"
#include "form/trade/panel/CustomTabStyle.h"
#include "form/trade/panel/InputOrderPanelWidget.h"
#include "form/trade/panel/PositionPanelWidget.h"
#include "form/trade/panel/TradePanelWidget.h"
#include "localStrategy/widgets/LocalStrategyWidget.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandUnitBase.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/CodeText.h"
#include "util/MoneyText.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <easylogging++.h>

namespace {

QHBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QHBoxLayout(page);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

constexpr int kSplitterMinimumHeight = 300;
// The order entry's width where the window has room for it.
constexpr int kEntryWidth = 435;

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

// The text broken into lines at its blanks, each line as long as fits the
// width; the text itself where it fits on one line.
QString brokenAtBlanks(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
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

InputOrderForm::InputOrderForm(QWidget *parent, InputOrderFormServices services)
    : QWidget(parent)
    , m_services(InputOrderFormServices::withDefaults(std::move(services)))
    , m_traderData(m_services.panels.traderData)
{
    buildForm();
    loadStyleSheet();

    setFocusPolicy(Qt::ClickFocus);
    connect(m_btnFloat, &QPushButton::clicked, this, &InputOrderForm::floatButtonClicked);
    connect(m_btnHide, &QPushButton::clicked, this, &InputOrderForm::needHide);

    m_floatSize = size();
    const QRect desktop = QApplication::desktop()->geometry();
    m_floatPosition = QPoint((desktop.width() - width()) / 2, (desktop.height() - height()) / 2);
    move(m_floatPosition);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setMinimumSize(50, 50);

    for (QTabWidget *tabs : {m_tabFunctionWidget, m_tabInputWidget, m_tabTradeInfoWidget})
        tabs->setAttribute(Qt::WA_StyledBackground);
    m_tabStyle = new CustomTabStyle;
    m_tabStyle->setParent(this);
    m_tabFunctionWidget->tabBar()->setStyle(m_tabStyle);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kEntryWidth, width() - kEntryWidth});
    m_splitter->installEventFilter(this);

    m_cornerButtons = buildCornerButtons();
    m_tabTradeInfoWidget->setCornerWidget(m_cornerButtons, Qt::TopRightCorner);
    m_tabTradeInfoWidget->installEventFilter(this);

    m_strategyWidget = new LocalStrategyWidget(m_tabInputWidget);
    m_tabInputWidget->setCornerWidget(m_strategyWidget, Qt::TopRightCorner);
    m_normalInput->setStrategyWidget(m_strategyWidget);

    m_services.startEngines();

    connect(m_btnConfigMenu, &QPushButton::clicked, this, &InputOrderForm::logout);
    connect(m_btnAccount, &QPushButton::clicked, this, &InputOrderForm::accountButtonToggled);
    connect(m_btnSimple, &QPushButton::clicked, this, &InputOrderForm::setSimpleMode);

    connect(m_positionPanel, &PositionPanelWidget::NeedSelectedInstrament, this,
            [this](QString instrumentId, int volume) {
                setCurrentInstrument(instrumentId, volume);
                emit NeedSelectedInstrament(instrumentId);
            });
    connect(m_combinPositionPanel, &CombinationPositionPanelWidget::NeedSelectedInstrament, this,
            [this](QString instrumentId) {
                setCurrentInstrument(instrumentId, -1);
                emit NeedSelectedInstrament(instrumentId);
            });
    connect(m_positionPanel, &PositionPanelWidget::NeedSelectACC, m_accDetailPanel,
            &AccountDetailPanelWidget::selectAccount);
    connect(m_combinPositionPanel, &CombinationPositionPanelWidget::NeedSelectACC, m_accDetailPanel,
            &AccountDetailPanelWidget::selectAccount);
    // The totals are those of the rows: a logout or a new login changes them.
    connect(m_accDetailPanel, &AccountDetailPanelWidget::accountsChanged, this,
            &InputOrderForm::refreshSelectedTotals);
}

// The main window registers the window as a listener; a window destroyed
// first must not be called afterwards.
InputOrderForm::~InputOrderForm()
{
    if (m_traderData)
        m_traderData->removeSingleAccountListener(this);
}

const QList<InputOrderForm::TraderData *> &InputOrderForm::accounts() const
{
    return m_accDetailPanel->accounts();
}

void InputOrderForm::buildForm()
{
    setObjectName("InputOrderForm");
    setWindowTitle("InputOrderForm");
    resize(1401, 468);
    setMinimumSize(0, 0);

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    verticalLayout->addWidget(buildTitleBar());

    // Where the window is narrower or lower than the panels need (docked in
    // a main window at its default size), they scroll rather than squeeze
    // their texts over each other.
    m_bodyScroll = new QScrollArea(this);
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
    m_accDetailPanel = new AccountDetailPanelWidget(m_fundWidget, m_services.panels);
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

    buildEntrySide();
    buildDataSide();

    for (QTabWidget *tabs : {m_tabFunctionWidget, m_tabInputWidget, m_tabTradeInfoWidget})
        tabs->setCurrentIndex(0);
}

QWidget *InputOrderForm::buildTitleBar()
{
    auto *titleWidget = new QWidget(this);
    titleWidget->setObjectName("titleWidget");
    auto *titleLayout = new QHBoxLayout(titleWidget);
    titleLayout->setSpacing(6);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->addWidget(new QLabel(titleWidget));
    // The totals take what the buttons leave and break into lines at their
    // blanks where one line does not fit, so that no figure is cut.
    m_totalsText = tr("选中合计：");
    m_labelTotal = new QLabel(m_totalsText, titleWidget);
    m_labelTotal->setObjectName("labelTotal");
    m_labelTotal->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_labelTotal->installEventFilter(this);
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

void InputOrderForm::buildEntrySide()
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
    m_normalInput = new NormalInputWidget(normalTab, m_services.orderEntry);
    m_normalInput->setObjectName("normalInput");
    pageLayout(normalTab)->addWidget(m_normalInput);
    m_tabInputWidget->addTab(normalTab, tr("普通下单"));
    m_splitter->addWidget(m_entrySide);
}

void InputOrderForm::buildDataSide()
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
    m_positionPanel = new PositionPanelWidget(nullptr, m_services.panels);
    m_positionPanel->setObjectName("positionPanel");
    addPage("tab_4", tr("持仓"), m_positionPanel);
    m_combinPositionPanel = new CombinationPositionPanelWidget(nullptr, m_services.panels);
    m_combinPositionPanel->setObjectName("combinPositionPanel");
    addPage("tab_7", tr("组合持仓"), m_combinPositionPanel);
    m_inputOrderPanel = new InputOrderPanelWidget(nullptr, m_services.orderPanel);
    m_inputOrderPanel->setObjectName("inputOrderPanel");
    addPage("tab_8", tr("委托"), m_inputOrderPanel);
    m_tradePanel = new TradePanelWidget(nullptr, m_services.panels);
    m_tradePanel->setObjectName("tradePanel");
    addPage("tab_9", tr("成交"), m_tradePanel);
    QWidget *condList = m_services.createCondOrderList ? m_services.createCondOrderList(nullptr) : nullptr;
    if (condList)
        condList->setObjectName("widgetCondOrderPanel");
    addPage("tab_11", tr("条件/策略"), condList);
    QWidget *logView = m_services.createLogView ? m_services.createLogView(nullptr) : nullptr;
    if (logView)
        logView->setObjectName("widget_5");
    addPage("tabLog", tr("日志"), logView);
}

void InputOrderForm::loadStyleSheet()
{
    for (const QString &path : m_services.styleSheetPaths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            setStyleSheet(QString::fromUtf8(file.readAll()));
            m_styleSheetLoaded = true;
            return;
        }
    }
    m_services.panels.message(this, QMessageBox::Critical, tr("error"), tr("找不到对应的主题"));
}

QWidget *InputOrderForm::buildCornerButtons()
{
    auto *corner = new QWidget(m_tabTradeInfoWidget);
    corner->setObjectName("cornerButtons");
    auto *layout = new FlowLayout(corner);
    layout->setContentsMargins(1, 1, 1, 1);
    const auto add = [&](const QString &caption, int minimumWidth, auto handler) {
        auto *button = new QPushButton(caption, corner);
        button->setMinimumSize(minimumWidth, 23);
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, handler);
    };
    add(tr("网格下单"), 60, [this] { m_normalInput->showGridOrderDialog(); });
    add(tr("点价下单"), 60, [this] {
        if (m_services.openClickPriceWindow)
            m_services.openClickPriceWindow(this, m_normalInput->currentInstrument().instrumentID);
        else
            LOG(ERROR) << "点价下单窗口未安装";
    });
    add(tr("移仓换月(内测)"), 60, [this] {
        if (m_services.openRollOverDialog)
            m_services.openRollOverDialog(this);
        else
            LOG(ERROR) << "移仓换月对话框未安装";
    });
    add(tr("自动止盈止损(内测)"), 80, [this] {
        if (m_services.openAutoStopLossDialog)
            m_services.openAutoStopLossDialog(this);
        else
            LOG(ERROR) << "自动止盈止损对话框未安装";
    });
    return corner;
}

int InputOrderForm::hitTest(QPoint p, QSize size, bool compact)
{
    const int w = size.width();
    const int h = size.height();
    const int b = compact ? 110 : 190;
    struct Zone {
        int left, top, right, bottom, result;
    };
    using Drag = FramelessDrag;
    const Zone zones[] = {
        {6, 25, w - 7, h - 7, Drag::HitClient},      {w - b - 6, 6, w - 7, 24, Drag::HitClient},
        {6, 6, w - b - 7, 24, Drag::HitCaption},     {0, 6, 5, h - 7, Drag::HitLeft},
        {w - 6, 6, w - 1, h - 7, Drag::HitRight},    {6, 0, w - 7, 5, Drag::HitTop},
        {0, 0, 5, 5, Drag::HitTopLeft},              {w - 6, 0, w - 1, 5, Drag::HitTopRight},
        {6, h - 6, w - 7, h - 1, Drag::HitBottom},   {0, h - 6, 5, h - 1, Drag::HitBottomLeft},
        {w - 6, h - 6, w - 1, h - 1, Drag::HitBottomRight},
    };
    for (const Zone &z : zones) {
        if (p.x() >= z.left && p.x() <= z.right && p.y() >= z.top && p.y() <= z.bottom)
            return z.result;
    }
    return FramelessDrag::HitNone;
}

void InputOrderForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitMinimumToPanels();
}

// Squeezed below their own minimum, the entry would draw its lines over each
// other and the account table would hide its one row.
void InputOrderForm::fitMinimumToPanels()
{
    ensurePolished();
    // The entry keeps the width its lines need, whatever minimum it was
    // given for a window of its own.
    m_normalInput->setMinimumWidth(m_normalInput->layout()->minimumSize().width());
    m_splitter->setMinimumHeight(std::max(kSplitterMinimumHeight, m_entrySide->minimumSizeHint().height()));
    m_fundWidget->setMinimumHeight(std::max(m_fundWidget->minimumHeight(), oneRowHeight(m_accDetailPanel->dataTable())));
    keepTabsBesideCorner(m_tabInputWidget);
    showTotalsText();
    updateBodyMinimum();
}

QSize InputOrderForm::readableSize() const
{
    const int frame = 2 * m_bodyScroll->frameWidth();
    const int body = m_bodyScroll->widget()->minimumSizeHint().width() + frame;
    const int title = m_labelTotal->parentWidget()->minimumSizeHint().width();
    // Beside the entry, the orders table with the columns it never leaves
    // out, within the data tabs' frame.
    const int tabsFrame = std::max(0, m_dataSide->width() - m_inputOrderPanel->width());
    const int orders = m_entrySide->minimumSizeHint().width() + m_splitter->handleWidth() + tabsFrame
                       + m_inputOrderPanel->leastReadableWidth() + frame;
    return QSize(std::max({body, title, orders}), minimumHeight());
}

// The panels scroll sideways but never up and down: the window (and the
// main window's pane holding it) keeps the height they need, with room for
// the sideways scroll bar.
void InputOrderForm::updateBodyMinimum()
{
    QWidget *body = m_bodyScroll->widget();
    const int height = body->minimumSizeHint().height() + m_bodyScroll->horizontalScrollBar()->sizeHint().height();
    m_bodyScroll->setMinimumHeight(height);
    // Asked of the title itself: the lines of the totals may have changed
    // just now, which this window's layout learns only from a posted request.
    setMinimumHeight(m_labelTotal->parentWidget()->minimumSizeHint().height() + height);
}

bool InputOrderForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_labelTotal && event->type() == QEvent::Resize)
        showTotalsText();
    if (watched == m_splitter && event->type() == QEvent::Resize)
        fitSidesToWidth();
    if (watched == m_tabTradeInfoWidget && event->type() == QEvent::Resize)
        placeCornerButtons();
    return QWidget::eventFilter(watched, event);
}

// Where the window cannot give the data side the room its tabs and their
// buttons take side by side (docked beside the quote list, or floating
// beside a main window of the default size), the order entry keeps only the
// width it needs and its only tab's caption "下单" gives way, so that the
// data tables keep as many columns as they can.
void InputOrderForm::fitSidesToWidth()
{
    // Compact mode shows the entry alone.
    if (m_dataSide->isHidden())
        return;
    const int dataRoom = m_tabTradeInfoWidget->tabBar()->sizeHint().width() + m_cornerButtons->sizeHint().width();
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
void InputOrderForm::placeCornerButtons()
{
    const int needed = m_tabTradeInfoWidget->tabBar()->sizeHint().width() + m_cornerButtons->sizeHint().width();
    const bool beside = m_tabTradeInfoWidget->width() >= needed;
    if (beside == (m_tabTradeInfoWidget->cornerWidget(Qt::TopRightCorner) == m_cornerButtons))
        return;
    auto *dataLayout = static_cast<QVBoxLayout *>(m_dataSide->layout());
    if (beside) {
        dataLayout->removeWidget(m_cornerButtons);
        m_tabTradeInfoWidget->setCornerWidget(m_cornerButtons, Qt::TopRightCorner);
    } else {
        m_tabTradeInfoWidget->setCornerWidget(nullptr, Qt::TopRightCorner);
        dataLayout->insertWidget(0, m_cornerButtons);
    }
    m_cornerButtons->show();
}

void InputOrderForm::showTotalsText()
{
    // Until the window is laid out for showing, the label's width says
    // nothing.
    const QString text = m_labelTotal->isVisible()
                             ? brokenAtBlanks(m_totalsText, m_labelTotal->fontMetrics(), m_labelTotal->width())
                             : m_totalsText;
    if (text == m_labelTotal->text())
        return;
    const bool linesChanged = text.count(QLatin1Char('\n')) != m_labelTotal->text().count(QLatin1Char('\n'));
    m_labelTotal->setText(text);
    // A label asks for the height of one line as its least.
    m_labelTotal->setMinimumHeight(m_labelTotal->sizeHint().height());
    if (linesChanged && isVisible())
        updateBodyMinimum();
}

void InputOrderForm::mousePressEvent(QMouseEvent *event)
{
    if (docked || event->button() != Qt::LeftButton
        || !FramelessDrag::start(windowHandle(), hitTest(event->pos(), size(), m_btnSimple->isChecked())))
        QWidget::mousePressEvent(event);
}

void InputOrderForm::accountButtonToggled(bool checked)
{
    m_fundWidget->setVisible(checked);
    updateBodyMinimum();
    resize(width(), m_splitter->height() + (checked ? 170 : 25));
    if (docked)
        emit needAccDetail();
}

void InputOrderForm::floatButtonClicked()
{
    m_btnSimple->setVisible(docked);
    m_btnFloat->setText(docked ? tr("停靠") : tr("浮动"));
    emit needFloating();
}

void InputOrderForm::setSimpleMode(bool on)
{
    m_btnSimple->setChecked(on);
    if (on) {
        if (m_btnAccount->isChecked()) {
            m_btnAccount->setChecked(false);
            m_fundWidget->hide();
            resize(width(), m_splitter->height() + 25);
        }
        m_btnAccount->hide();
        m_btnFloat->hide();
        m_dataSide->hide();
        m_splitter->resize(kEntryWidth, m_splitter->height());
        m_splitter->setSizes({kEntryWidth, 0});
        resize(m_entrySide->width(), height());
        m_totalsText.clear();
        m_labelTotal->clear();
    } else {
        m_btnAccount->setChecked(true);
        m_fundWidget->show();
        resize(width(), m_splitter->height() + 170);
        m_btnAccount->show();
        m_btnFloat->show();
        m_dataSide->show();
        m_splitter->resize(1227, m_splitter->height());
        m_splitter->setSizes({kEntryWidth, 792});
        resize(m_entrySide->width() + 792, height());
        refreshSelectedTotals();
    }
    updateBodyMinimum();
    move(m_floatPosition);
}

void InputOrderForm::setFloatGeometry(const QRect &geometry)
{
    m_floatPosition = geometry.topLeft();
    m_floatSize = geometry.size();
    if (!docked)
        setGeometry(geometry);
}

void InputOrderForm::setCurrentInstrument(QString instrumentId, int volume)
{
    m_currentInstrument = instrumentId;
    if (m_instrumentApplyPending)
        return;
    m_instrumentApplyPending = true;
    QTimer::singleShot(10, this, [this, volume] {
        applyCurrentInstrument(m_currentInstrument, volume);
        m_instrumentApplyPending = false;
    });
}

void InputOrderForm::applyCurrentInstrument(QString instrumentId, int volume)
{
    const std::optional<InstrumentModel> instrument = m_services.findInstrument(instrumentId);
    if (!instrument)
        return;
    QString id = instrumentId;
    if (instrument->category == InstrumentModel::ContinuousMain)
        id = instrument->formattedInstrumentID;
    if (isVisible())
        m_normalInput->setCurrentInstrument(id, volume);
    if (m_services.setClickPriceInstrument)
        m_services.setClickPriceInstrument(id);
    // A widget told above may have asked for another instrument meanwhile.
    if (instrument->instrumentID != m_currentInstrument)
        applyCurrentInstrument(m_currentInstrument, -1);
}

void InputOrderForm::addSingleLoginAccount()
{
    TraderData *account = m_services.panels.traderData->getAccount(TradeAccountInfoManager::singleLoginAccountId);
    if (!account)
        return;
    account->account.selected = true;
    account->account.current = true;
    QList<TraderData *> accounts = this->accounts();
    accounts.append(account);
    m_accDetailPanel->setAccountList(accounts, 1);
    accountSelectedChanged(account, true);
    emit m_services.panels.traderData->tradeRatioChanged();
}

void InputOrderForm::loadUserAccounts(QString mainAccountName)
{
    QList<TraderData *> accounts = this->accounts();
    for (const AccountModel &stored : m_services.storedAccounts(mainAccountName)) {
        TraderData *account = m_services.panels.traderData->addAccount(stored);
        // Kept by the trader data through the last logout (its unit would
        // not let it go): still this user's account, listed again.
        if (!account)
            account = m_services.panels.traderData->getAccount(stored.id);
        if (account && !accounts.contains(account))
            accounts.append(account);
    }
    m_accDetailPanel->setAccountList(accounts, 2);
}

void InputOrderForm::clearAccounts()
{
    const QList<TraderData *> accounts = this->accounts();
    // The panel lets the records go before they are freed.
    m_accDetailPanel->setAccountList({}, m_accDetailPanel->loginMode());
    for (TraderData *account : accounts) {
        if (!m_services.panels.traderData->deleteAccount(account->account))
            LOG(ERROR) << QStringLiteral("退出时未能删除账户%1的数据").arg(account->account.accountName);
    }
    if (m_services.closeClickPriceWindows)
        m_services.closeClickPriceWindows();
}

void InputOrderForm::logout()
{
    if (!m_services.panels.ask(this, tr("退出"), tr("确认退出当前账号？")))
        return;
    if (accounts().isEmpty()) {
        clearAccounts();
        emit TradeLogout();
        return;
    }
    QList<AccountModel> models;
    for (TraderData *account : accounts())
        models.append(account->account);
    QPointer<InputOrderForm> self(this);
    m_services.panels.engine->stopTrading(models, [self](LOCTradeCommandBase *command) {
        if (!self)
            return;
        const auto *stop = dynamic_cast<LOCTradeCommandUnitBase *>(command);
        if (!stop || !stop->failedAccounts.isEmpty()) {
            self->m_services.panels.message(nullptr, QMessageBox::Critical, tr("用户退出"), tr("退出失败！"));
            return;
        }
        self->clearAccounts();
        emit self->TradeLogout();
    });
}

void InputOrderForm::refreshSelectedTotals()
{
    if (m_btnSimple->isChecked())
        return;
    double equity = 0, positionProfit = 0, margin = 0, commission = 0, available = 0, closeProfit = 0;
    // The ticked rows of the account panel, whose figures the trader reads
    // above: a record the trader data kept past a logout is no row.
    for (const TraderData *account : m_accDetailPanel->accounts()) {
        if (!account->account.selected)
            continue;
        const LOCTradingAccountModel &funds = account->tradingAccount;
        equity += funds.dynamicEquity;
        positionProfit += funds.positionProfit;
        margin += funds.currMargin;
        commission += funds.commission;
        available += funds.available;
        closeProfit += funds.closeProfit;
    }
    const auto text = &MoneyText::amount;
    m_totalsText = tr("选中合计：动态权益：%1 盯市浮盈：%2 保证金：%3 盯市平盈：%6 手续费：%4 可用资金：%5 ")
                       .arg(text(equity), text(positionProfit), text(margin), text(commission), text(available),
                            text(closeProfit));
    showTotalsText();
}

void InputOrderForm::removeAccountRows(TraderData *account)
{
    m_inputOrderPanel->removeAccountRows(account->tradeId);
    m_tradePanel->removeAccountRows(account->tradeId);
    m_positionPanel->removeAccountRows(account->tradeId);
}

QList<LOCInvestorPositionModel> InputOrderForm::withExchangeRates(TraderData *account,
                                                                  QList<LOCInvestorPositionModel> positions) const
{
    for (LOCInvestorPositionModel &position : positions) {
        const QPair<QString, double> rate = account->getExchangeRate(position.instrumentId);
        position.currencyId = rate.first;
        position.exchangeRate = rate.second;
    }
    return positions;
}

QString InputOrderForm::orderLine(const QString &prefix, const LOCOrderModel &order)
{
    return tr("%1，ID: %2, 状态: %3, 合约:%4, 方向:%5, 开平:%6, 价格:%7, 数量:%8, 未成交数量:%9")
        .arg(prefix, order.orderKey, orderStatusText(order.status), order.instrumentId)
        .arg(int(order.direction))
        .arg(int(order.offset))
        .arg(order.limitPrice, 0, 'g')
        .arg(order.volume)
        .arg(order.volumeRemaining);
}

void InputOrderForm::traderStatusChanged(TraderData *account, TraderStatus status)
{
    m_accDetailPanel->refreshAccountRow(account);
    if (status != TraderStatus_Normal)
        removeAccountRows(account);
    refreshSelectedTotals();
}

void InputOrderForm::tradingAccountChanged(TraderData *account, const LOCTradingAccountModel &, bool)
{
    m_accDetailPanel->refreshAccountRow(account);
    refreshSelectedTotals();
}

void InputOrderForm::positionChanged(TraderData *account, const QList<LOCInvestorPositionModel> &positions,
                                     TraderDataManagerTypes::PositionChangeType type)
{
    if (!account->account.selected)
        return;
    m_normalInput->updateCloseVolumeLabels();
    if (type == TraderDataManager::PositionChangeType_Delete || type == TraderDataManager::PositionChangeType_Refresh)
        m_positionPanel->updatePositions(positions, type);
    else
        m_positionPanel->updatePositions(withExchangeRates(account, positions), type);
    if (type != TraderDataManager::PositionChangeType_Refresh)
        m_combinPositionPanel->refreshTable();
}

void InputOrderForm::settlementInfoConfirmChanged(TraderData *account, const LOCSettlementInfoConfirm &,
                                                  bool unconfirmed)
{
    const QString month = m_services.panels.clock().toString("yyyyMM");
    if (unconfirmed && account->account.memo == month) {
        LOG(DEBUG) << "自动确认结算单" << account->tradeId;
        QPointer<InputOrderForm> self(this);
        const QString name = account->account.accountName;
        m_services.panels.engine->settlementInfoConfirm(account->tradeId, [self, name](LOCTradeCommandBase *command) {
            if (self && (!command || command->result != 0))
                self->m_services.panels.message(self, QMessageBox::Critical, tr("错误"),
                                                tr("%1确认核算单失败！").arg(name));
        });
    }
    m_accDetailPanel->refreshAccountRow(account);
}

void InputOrderForm::orderChanged(TraderData *account, const QList<LOCOrderModel> &orders,
                                  TraderDataManagerTypes::OrderChangeType type)
{
    for (const LOCOrderModel &order : orders)
        LOG(DEBUG) << orderLine("InputOrderForm收到orderChanged", order);
    if (account->account.selected)
        m_inputOrderPanel->updateOrders(orders, type);
    if (m_accDetailPanel->accounts().contains(account))
        m_accDetailPanel->refreshAccountRow(account);
}

void InputOrderForm::orderError(TraderData *account, TradeOrderErrorSourceType source, int errorId, QString errorText,
                                const LOCOrderModel &order)
{
    m_services.panels.addLog(3, tr("账号%1 %2报单错误：%3").arg(account->account.accountName).arg(errorId).arg(errorText));
    // An insert the broker refused with an answer never had a row: every
    // order the trader sent has one.
    const bool refusedInsert = source == TradeOrderErrorSourceType_RspOrderInsert
                               || source == TradeOrderErrorSourceType_ErrRtnOrderInsert;
    if (account->account.selected)
        m_inputOrderPanel->updateOrders({order}, refusedInsert ? TraderDataManager::OrderChangeType_Add
                                                               : TraderDataManager::OrderChangeType_Update);
    m_accDetailPanel->refreshAccountRow(account);
}

void InputOrderForm::orderAction(TraderData *account, const LOCOrderModel &order)
{
    LOG(DEBUG) << orderLine("InputOrderForm收到orderAction", order);
    if (account->account.selected)
        m_inputOrderPanel->updateOrders({order}, TraderDataManager::OrderChangeType_Update);
    m_accDetailPanel->refreshAccountRow(account);
}

void InputOrderForm::orderActionError(TraderData *account, TradeOrderErrorSourceType, int errorId, QString errorText,
                                      const LOCOrderModel &)
{
    m_services.panels.addLog(3, tr("账号%1 %2撤单错误：%3").arg(account->account.accountName).arg(errorId).arg(errorText));
}

void InputOrderForm::tradeChanged(TraderData *account, const QList<LOCTradeModel> &trades,
                                  TraderDataManagerTypes::TradeChangeType type)
{
    if (account->account.selected)
        m_tradePanel->updateTrades(trades, type);
    m_accDetailPanel->refreshAccountRow(account);
}

void InputOrderForm::accountSelectedChanged(TraderData *account, bool selected)
{
    if (selected) {
        m_inputOrderPanel->updateOrders(account->orders, TraderDataManager::OrderChangeType_Init);
        m_tradePanel->updateTrades(account->trades, TraderDataManager::TradeChangeType_Init);
        m_positionPanel->updatePositions(withExchangeRates(account, account->positions),
                                         TraderDataManager::PositionChangeType_Init);
    } else {
        removeAccountRows(account);
    }
    m_combinPositionPanel->refreshTable();
    refreshSelectedTotals();
}

void InputOrderForm::tradingDayChanged(TraderData *account, const QString &)
{
    // The account's rows as a login of the new day would list them.
    accountSelectedChanged(account, false);
    if (account->account.selected)
        accountSelectedChanged(account, true);
}

void InputOrderForm::currentAccountChanged(TraderData *, bool current)
{
    if (current)
        return;
    m_combinPositionPanel->refreshTable();
    m_positionPanel->highlightCurrentAccount();
}
