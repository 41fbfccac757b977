/*
 * Builds one workspace window of dockable panes and keeps one record per dock, keyed by the dock's
 * object name, holding its page type, instrument, period, link state and form. Toolbar actions
 * find the focused dock and its record, change the record and then drive the form. Signals from a
 * dock come back through sender() and update the same record. Instrument choices also go to the
 * linked docks that show charts and, once the start-up delay is over, to the trading window. The
 * records, not the forms, are what saveLayout writes and restoreLayout reads back before the docks
 * are rebuilt.
 */
#include "form/market/MarketDockForm.h"

#include "form/market/BaseDockForm.h"
#include "form/market/LayoutSettings.h"
#include "form/market/NavigationPlaceholder.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/market/QuoteForm.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"
#include "util/StringUtil.h"

#include <qtadvanceddocking/DockAreaWidget.h>
#include <qtadvanceddocking/DockManager.h>

#include <QAction>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using QuoteDisplay::QdDrawToolType;

namespace {

// One factory serves every workspace in the process. It is read when a navigation pane is made, so
// installing another one affects later panes and leaves existing ones alone. While it is empty,
// createDock makes a NavigationPlaceholder.
MarketDockForm::NavigationFactory &navigationFactory()
{
    static MarketDockForm::NavigationFactory factory;
    return factory;
}

// Empty by default, in which case onOpenWidget shows a modal QMessageBox instead.
MarketDockForm::CriticalBox &criticalBox()
{
    static MarketDockForm::CriticalBox box;
    return box;
}

// The library's flags before this workspace changed them, once they were.
bool &dockingFlagsSet()
{
    static bool set = false;
    return set;
}

// Holds the flags saved by setDockingFlagsOnce for resetDockingFlags; the value means something
// only while dockingFlagsSet() is true.
ads::CDockManager::ConfigFlags &libraryFlags()
{
    static ads::CDockManager::ConfigFlags flags;
    return flags;
}

// Has to run before a CDockManager is constructed, because the library reads some of these flags
// at that moment. The guard also protects the saved flags: a second run would overwrite them with
// the already changed set, and resetDockingFlags could no longer bring the library's own back.
void setDockingFlagsOnce()
{
    if (dockingFlagsSet())
        return;
    libraryFlags() = ads::CDockManager::configFlags();
    // The library tracks the focused dock only with this flag on. Without it focusedDockWidget()
    // returns null, and the toolbar handlers that go through focusedDock() would find no target.
    ads::CDockManager::setConfigFlag(ads::CDockManager::FocusHighlighting, true);
    // DefaultDockAreaButtons is a combination of several flags, so it is masked out of the current
    // set in one step while the other flags stay as they are.
    ads::CDockManager::setConfigFlags(ads::CDockManager::configFlags() & ~ads::CDockManager::DefaultDockAreaButtons);
    ads::CDockManager::setConfigFlag(ads::CDockManager::EqualSplitOnInsertion, true);
    dockingFlagsSet() = true;
}

// Chart pages are the ones that follow linked instruments and hand their instrument to the trading
// window on focus; market lists and navigation panes do neither.
bool isChart(int type)
{
    return type == StackedWidgetShowType_KLine || type == StackedWidgetShowType_TimeShare;
}

// Shared by buildToolBar, which creates the actions under these names, and updateDrawToolButtons,
// which finds them again by name. The order matters too: buildToolBar pairs each row with its
// texts by index.
const struct
{
    const char *name;
    QdDrawToolType tool;
} drawToolActions[] = {
    {"actionDrawRayCustom", QuoteDisplay::QdDrawToolRay},
    {"actionDrawSegmentCustom", QuoteDisplay::QdDrawToolSegment},
    {"actionDrawCircleCustom", QuoteDisplay::QdDrawToolCircle},
    {"actionDrawRectangleCustom", QuoteDisplay::QdDrawToolRectangle},
};

} // namespace

void MarketDockForm::setNavigationFactory(NavigationFactory factory)
{
    navigationFactory() = std::move(factory);
}

void MarketDockForm::setCriticalBox(CriticalBox box)
{
    criticalBox() = std::move(box);
}

// Does nothing unless the flags were changed. Clearing the marker lets the next workspace save and
// change them again.
void MarketDockForm::resetDockingFlags()
{
    if (!dockingFlagsSet())
        return;
    ads::CDockManager::setConfigFlags(libraryFlags());
    dockingFlagsSet() = false;
}

MarketDockForm::MarketDockForm(const QString &name, QWidget *parent)
    : QMainWindow(parent)
{
    resize(600, 400);
    setWindowTitle(tr("Pelmor风控交易端"));
    setObjectName(name);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The toolbar comes first because the lookup of actionOuter further down dereferences its
    // result at once and needs the action to exist.
    buildToolBar();

    setDockingFlagsOnce();
    // The library makes itself the window's central widget.
    dockManager = new ads::CDockManager(this);
    dockManager->setContextMenuPolicy(Qt::NoContextMenu);
    dockManager->setStyleSheet(QString());

    action(QStringLiteral("actionOuter"))->setVisible(MarketManager::instance()->outerMarketEnabled);

    // Until this fires, linkInstrument and onInstrumentChange return early and focus changes are
    // not connected, so instrument signals raised while a layout is being restored do not reach
    // the trading window. With this as context object, the timer call is dropped if the window is
    // destroyed first.
    QTimer::singleShot(readyDelayMs, this, [this] {
        connect(dockManager, &ads::CDockManager::focusedDockWidgetChanged, this,
                &MarketDockForm::onFocusedDockWidgetChanged);
        isReady = true;
        updateDrawToolButtons();
    });
}

MarketDockForm::~MarketDockForm() = default;

void MarketDockForm::buildToolBar()
{
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setWindowTitle(QStringLiteral("toolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setAllowedAreas(Qt::NoToolBarArea);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::TopToolBarArea, toolBar);

    // Actions are children of the window, not of the toolbar, which is what lets action() find
    // them among the direct children. An action added with a null name stays out of reach of that
    // lookup.
    auto add = [this](const char *name, const QString &text, const QString &tip) {
        auto *act = new QAction(text, this);
        if (name)
            act->setObjectName(QString::fromLatin1(name));
        if (!tip.isEmpty())
            act->setToolTip(tip);
        toolBar->addAction(act);
        return act;
    };
    connect(add("actionBack", tr("<"), tr("返回")), &QAction::triggered, this, &MarketDockForm::onBack);
    connect(add("actionMinute", tr("分时"), QString()), &QAction::triggered, this, &MarketDockForm::onTimeShare);
    // Periods are in minutes: a day is 24 * 60 = 1440 and a week 7 * 1440 = 10080. The chosen
    // value is stored as KLineType and passed on to the form.
    const struct
    {
        const char *name;
        const char *text;
        int period;
    } periods[] = {{"action1K", "1分", 1},     {"action5K", "5分", 5},     {"action10K", "10分", 10},
                   {"action15K", "15分", 15},  {"action30K", "30分", 30},  {"action60K", "60分", 60},
                   {"actionDay", "日", 1440}, {"actionWeek", "周", 10080}};
    for (const auto &p : periods) {
        QAction *act = add(p.name, tr(p.text), p.period == 5 ? tr("K线") : QString());
        // The period is copied into the lambda, since the periods array is gone once this method
        // returns. The market and tool lambdas below copy their values for the same reason.
        connect(act, &QAction::triggered, this, [this, period = p.period] { onPeriod(period); });
    }
    const struct
    {
        const char *name;
        const char *text;
        int market;
    } markets[] = {{"actionFuture", "期货", StackedWidgetShowType_FuturesQuote},
                   {"actionOption", "期权", StackedWidgetShowType_OptionQuote},
                   {"actionOuter", "外盘", StackedWidgetShowType_OuterQuote}};
    for (const auto &m : markets) {
        QAction *act = add(m.name, tr(m.text), tr(m.text));
        connect(act, &QAction::triggered, this, [this, market = m.market] { onMarket(market); });
    }
    toolBar->addSeparator();
    const char *drawTexts[][2] = {{"射线", "射线绘图"}, {"线段", "线段绘图"}, {"圆形", "圆形绘图"}, {"矩形", "矩形绘图"}};
    // Row i of drawTexts belongs to row i of drawToolActions, so a new tool needs a row in both
    // tables, in the same position, and a higher loop bound.
    for (int i = 0; i < 4; ++i) {
        QAction *act = add(drawToolActions[i].name, tr(drawTexts[i][0]), tr(drawTexts[i][1]));
        connect(act, &QAction::triggered, this, [this, tool = drawToolActions[i].tool] { selectDrawTool(tool); });
    }
    connect(add("actionDrawCancelCustom", tr("取消绘图"), QString()), &QAction::triggered, this,
            &MarketDockForm::cancelDrawTool);
    connect(add(nullptr, tr("删除绘图"), QString()), &QAction::triggered, this, [this] {
        if (QuoteForm *form = focusedQuoteForm())
            form->chartWindow->deleteDrawing();
    });
    connect(add(nullptr, tr("删除全部"), tr("删除当前图表全部未锁定绘图")), &QAction::triggered, this, [this] {
        if (QuoteForm *form = focusedQuoteForm())
            form->chartWindow->deleteAllDrawings();
    });
}

// Gives null for an unknown name. Only direct children are searched, so actions inside the docks
// or their forms cannot be picked up by accident.
QAction *MarketDockForm::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName, Qt::FindDirectChildrenOnly);
}

// Null when no dock has this name or when the dock is not a BaseDockForm.
BaseDockForm *MarketDockForm::dock(const QString &name) const
{
    return qobject_cast<BaseDockForm *>(dockManager->findDockWidget(name));
}

BaseDockForm *MarketDockForm::focusedDock() const
{
    return qobject_cast<BaseDockForm *>(dockManager->focusedDockWidget());
}

// Null when nothing is focused, and also when the focused dock has no quote form in its record, as
// with a navigation pane. The lookup uses constFind so that asking does not add a record.
QuoteForm *MarketDockForm::focusedQuoteForm() const
{
    BaseDockForm *focusedOne = focusedDock();
    if (!focusedOne)
        return nullptr;
    const auto entry = dockEntries.constFind(focusedOne->objectName());
    return entry == dockEntries.constEnd() ? nullptr : entry->form;
}

// Every quote form has to be made here: the connection is what keeps the drawing buttons in step
// when a form changes its tool by itself.
QuoteForm *MarketDockForm::newQuoteForm(int market, int page)
{
    auto *form = new QuoteForm(market, page);
    connect(form, &QuoteForm::DrawToolChanged, this, &MarketDockForm::updateDrawToolButtons);
    return form;
}

// With restoring false the dock gets a navigation pane and its name is appended to dockNames. With
// restoring true the name is already in the list, and the caller must have filled the record
// first, because the page, instrument, period and link state are taken from it.
BaseDockForm *MarketDockForm::createDock(const QString &name, bool restoring)
{
    auto *dockForm = new BaseDockForm(name);
    dockForm->setAttribute(Qt::WA_StyledBackground);
    dockForm->setFocusPolicy(Qt::ClickFocus);
    dockForm->setContentsMargins(1, 1, 1, 1);
    // Closing a dock destroys it together with its content, so onDockClosed has to drop the record
    // and the linkedDocks pointer, or both would keep dangling pointers.
    dockForm->setFeature(ads::CDockWidget::DeleteContentOnClose, true);
    dockForm->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, true);
    dockForm->setToolBarStyle(Qt::ToolButtonIconOnly, ads::CDockWidget::StateFloating);
    dockForm->setWindowTitle(tr("导航"));

    connect(dockForm, &ads::CDockWidget::closed, this, &MarketDockForm::onDockClosed);
    connect(dockForm, &BaseDockForm::openWidget, this, &MarketDockForm::onOpenWidget);
    connect(dockForm, &BaseDockForm::changeWidget, this, &MarketDockForm::onChangeWidget);
    connect(dockForm, &BaseDockForm::instrumentChange, this, &MarketDockForm::onInstrumentChange);
    connect(dockForm, &BaseDockForm::isConnectChange, this, &MarketDockForm::onIsConnectChange);
    connect(dockForm, &BaseDockForm::formTypeChange, this, &MarketDockForm::onFormTypeChange);
    connect(dockForm, &BaseDockForm::needBackQuote, this, &MarketDockForm::onNeedBackQuote);
    // The period buttons, the saved layout and the trading window read the
    // instrument a chart shows from the dock's entry.
    connect(dockForm, &BaseDockForm::shownInstrumentChanged, this, [this, dockForm](const QString &instrumentId) {
        // Looked up with find rather than operator[], so a late signal from a dock whose record
        // has been removed does not bring the record back.
        const auto entry = dockEntries.find(dockForm->objectName());
        if (entry != dockEntries.end())
            entry->InstrumentID = instrumentId;
    });

    const auto navigation = [] {
        const NavigationFactory &factory = navigationFactory();
        return factory ? factory() : new NavigationPlaceholder;
    };
    if (!restoring) {
        dockForm->setForm(navigation());
        dockNames.append(name);
        return dockForm;
    }
    DockEntry &entry = dockEntries[name];
    QuoteForm *form = nullptr;
    switch (entry.WidgetType) {
    case StackedWidgetShowType_Navigation:
        dockForm->setForm(navigation());
        return dockForm;
    case StackedWidgetShowType_FuturesQuote:
    case StackedWidgetShowType_OptionQuote:
    case StackedWidgetShowType_OuterQuote:
        form = newQuoteForm(entry.WidgetType, entry.WidgetType);
        break;
    case StackedWidgetShowType_KLine:
    case StackedWidgetShowType_TimeShare: {
        // The record stores the page type of a chart but not its market, so the market is worked
        // out from the instrument. The option test comes first, then a dot means the outer market:
        // an ID like AB.CD that is not an option ID gives OuterQuote, one without a dot
        // FuturesQuote.
        int market = StackedWidgetShowType_FuturesQuote;
        if (StringUtil::isOptionInstrumentID(entry.InstrumentID))
            market = StackedWidgetShowType_OptionQuote;
        else if (entry.InstrumentID.contains(QLatin1Char('.')))
            market = StackedWidgetShowType_OuterQuote;
        form = newQuoteForm(market, entry.WidgetType);
        break;
    }
    // A stored type outside the known ones yields a dock without a form; its record keeps a null
    // form pointer.
    default:
        return dockForm;
    }
    dockForm->setWindowTitle(tr("图形"));
    form->showInstrument(entry.InstrumentID, entry.KLineType, StackedWidgetShowType_None);
    form->setConnect(entry.IsConnet);
    // From here on toolbar actions and linking can reach the form through the record.
    entry.form = form;
    dockForm->setForm(form);
    return dockForm;
}

void MarketDockForm::addDock(BaseDockForm *dockForm)
{
    dockManager->addDockWidget(ads::CenterDockWidgetArea, dockForm);
}

// Splits off a new navigation dock next to the one that asked: to the right for a horizontal
// request, below for a vertical one.
void MarketDockForm::onOpenWidget(Qt::Orientation orientation)
{
    auto *origin = qobject_cast<BaseDockForm *>(sender());
    // With 8 docks open, 8 + 1 = 9 is not above the limit and a ninth is made; with 9 open, 10 > 9
    // shows the message and stops.
    if (dockNames.size() + 1 > maxDocks) {
        const QString title = tr("错误");
        const QString text = tr("最多创建9个窗口");
        if (criticalBox())
            criticalBox()(this, title, text);
        else
            QMessageBox::critical(this, title, text, QMessageBox::Ok);
        return;
    }
    QString name;
    // Takes the lowest free number, so names of closed docks are reused: with workSpace0 and
    // workSpace2 open, the new dock is workSpace1. At most 8 names are taken here and 11 are
    // tried, so a free one is found.
    for (int i = 0; i <= 10; ++i) {
        name = QStringLiteral("workSpace%1").arg(i);
        if (!dockNames.contains(name))
            break;
    }
    dockEntries[name].WidgetType = StackedWidgetShowType_Navigation;
    BaseDockForm *created = createDock(name, false);
    // Without an originating dock area the new dock goes to the edge of the whole docking
    // container.
    dockManager->addDockWidget(orientation == Qt::Horizontal ? ads::RightDockWidgetArea : ads::BottomDockWidgetArea,
                               created, origin ? origin->dockAreaWidget() : nullptr);
}

void MarketDockForm::onDockClosed()
{
    auto *closedDock = qobject_cast<ads::CDockWidget *>(sender());
    if (!closedDock)
        return;
    // The name is the key into dockNames and dockEntries, so an object name must not change during
    // a dock's life.
    const QString name = closedDock->objectName();
    dockNames.removeOne(name);
    dockEntries.remove(name);
    linkedDocks.removeOne(closedDock);
    // A workspace does not stay empty: closing the last dock puts a fresh navigation dock in its
    // place. The record is created before the dock, as in onOpenWidget.
    if (!dockNames.isEmpty())
        return;
    const QString first = QStringLiteral("workSpace0");
    dockEntries[first].WidgetType = StackedWidgetShowType_Navigation;
    addDock(createDock(first, false));
}

// Puts a new quote form into the dock that sent the signal. Only the three market pages are
// accepted; chart types and navigation are ignored. The link state already in the record is
// carried over to the new form.
void MarketDockForm::onChangeWidget(StackedWidgetShowType type)
{
    if (type != StackedWidgetShowType_FuturesQuote && type != StackedWidgetShowType_OptionQuote
        && type != StackedWidgetShowType_OuterQuote)
        return;
    auto *origin = qobject_cast<BaseDockForm *>(sender());
    if (!origin)
        return;
    DockEntry &entry = dockEntries[origin->objectName()];
    entry.WidgetType = type;
    origin->setWindowTitle(tr("图形"));
    QuoteForm *form = newQuoteForm(type, type);
    form->setConnect(entry.IsConnet);
    entry.form = form;
    origin->setForm(form);
}

// Records a page or period change reported by a dock. With show false only the record and the
// title change; with show true the form is also told to display the recorded instrument that way.
// Docks without a quote form are ignored.
void MarketDockForm::onFormTypeChange(StackedWidgetShowType type, int period, bool show)
{
    auto *origin = qobject_cast<BaseDockForm *>(sender());
    if (!origin)
        return;
    auto entry = dockEntries.find(origin->objectName());
    if (entry == dockEntries.end() || !entry->form)
        return;
    origin->setWindowTitle(tr("图形"));
    entry->WidgetType = type;
    entry->KLineType = period;
    if (show)
        entry->form->showInstrument(entry->InstrumentID, entry->KLineType, StackedWidgetShowType(entry->WidgetType));
}

// Link state lives in two places that must agree: linkedDocks drives moveLinkedCharts, while the
// record's IsConnet is what gets saved and handed to new forms.
void MarketDockForm::onIsConnectChange(bool linked)
{
    auto *origin = qobject_cast<BaseDockForm *>(sender());
    if (!origin)
        return;
    if (linked)
        linkedDocks.append(origin);
    else
        linkedDocks.removeOne(origin);
    dockEntries[origin->objectName()].IsConnet = linked;
}

// Works on the focused dock, not on the sender. The instrument is recorded in any case, but the
// page type changes only when a chart was showing, to the type setMarketTitle returns.
void MarketDockForm::onNeedBackQuote(QString instrumentID)
{
    BaseDockForm *target = focusedDock();
    if (!target)
        return;
    DockEntry &entry = dockEntries[target->objectName()];
    if (entry.InstrumentID != instrumentID)
        entry.InstrumentID = instrumentID;
    if (isChart(entry.WidgetType))
        entry.WidgetType = target->setMarketTitle(entry.InstrumentID);
}

void MarketDockForm::onPeriod(int period)
{
    // An armed drawing tool is cancelled before the chart changes, while the form still shows the
    // page it was armed on.
    if (QuoteForm *form = focusedQuoteForm())
        form->cancelDrawTool();
    if (BaseDockForm *target = focusedDock()) {
        DockEntry &entry = dockEntries[target->objectName()];
        // A dock that has no instrument yet keeps its page, since there is nothing to chart.
        if (!entry.InstrumentID.isEmpty()) {
            entry.WidgetType = StackedWidgetShowType_KLine;
            entry.KLineType = period;
            target->setWindowTitle(tr("图形"));
            if (target->form)
                target->form->showInstrument(entry.InstrumentID, period, StackedWidgetShowType_KLine);
        }
    }
    updateDrawToolButtons();
}

// Follows the same steps as onPeriod but leaves KLineType alone and passes -1 as period. A dock
// last set to 15 minutes therefore still has 15 in its record, and that is what saveLayout writes.
void MarketDockForm::onTimeShare()
{
    if (QuoteForm *form = focusedQuoteForm())
        form->cancelDrawTool();
    if (BaseDockForm *target = focusedDock()) {
        DockEntry &entry = dockEntries[target->objectName()];
        if (!entry.InstrumentID.isEmpty()) {
            entry.WidgetType = StackedWidgetShowType_TimeShare;
            target->setWindowTitle(tr("图形"));
            if (target->form)
                target->form->showInstrument(entry.InstrumentID, -1, StackedWidgetShowType_TimeShare);
        }
    }
    updateDrawToolButtons();
}

// Only a chart can go back; on a market list or navigation pane the action has no effect.
void MarketDockForm::onBack()
{
    BaseDockForm *target = focusedDock();
    if (!target)
        return;
    DockEntry &entry = dockEntries[target->objectName()];
    if (isChart(entry.WidgetType))
        entry.WidgetType = target->setMarketTitle(entry.InstrumentID);
}

void MarketDockForm::onMarket(int market)
{
    const QMap<QString, ads::CDockWidget *> docks = dockManager->dockWidgetsMap();
    // A lone dock is the target even without focus, so the market buttons work before the user has
    // clicked into it. With several docks the focused one is needed.
    BaseDockForm *target =
        docks.size() == 1 ? qobject_cast<BaseDockForm *>(docks.first()) : focusedDock();
    if (!target)
        return;
    if (target->form) {
        target->form->changeMarket(StackedWidgetShowType(market));
        target->setWindowTitle(market == StackedWidgetShowType_FuturesQuote  ? tr("期货")
                               : market == StackedWidgetShowType_OptionQuote ? tr("期权")
                                                                             : tr("外盘"));
    }
    dockEntries[target->objectName()].WidgetType = market;
}

// Works as a toggle: choosing the tool that is already armed cancels it. Otherwise the drawing
// objects are reloaded before the tool is set on the current control, and nothing is armed when
// canDraw() is false.
void MarketDockForm::selectDrawTool(QdDrawToolType tool)
{
    if (QuoteForm *form = focusedQuoteForm()) {
        if (tool == form->getDrawTool()) {
            form->cancelDrawTool();
        } else {
            QdDisplayManagerWidget *chart = form->chartWindow;
            if (chart->canDraw()) {
                chart->reloadDrawObjects();
                QuoteDisplay::QdBarWidgetControl *control = chart->currentControl();
                control->getWidget()->setDrawTool(tool);
                control->getWidget()->updateData();
            }
        }
    }
    // Needed even when nothing was armed. The actions are checkable, so the click itself has
    // already flipped the checked state, and this sets it back to what the form reports.
    updateDrawToolButtons();
}

void MarketDockForm::cancelDrawTool()
{
    if (QuoteForm *form = focusedQuoteForm())
        form->cancelDrawTool();
    updateDrawToolButtons();
}

// Brings all four drawing buttons in line with the focused form, so it has to run after anything
// that changes the focus or the tool. It cannot loop back into selectDrawTool, because setChecked
// emits toggled and not triggered.
void MarketDockForm::updateDrawToolButtons()
{
    QuoteForm *form = focusedQuoteForm();
    const QdDrawToolType current = form ? form->getDrawTool() : QuoteDisplay::QdDrawToolNone;
    for (const auto &pair : drawToolActions) {
        QAction *act = action(QString::fromLatin1(pair.name));
        if (!act)
            continue;
        const bool armed = current == pair.tool;
        act->setCheckable(true);
        act->setChecked(armed);
        if (QWidget *button = toolBar->widgetForAction(act))
            button->setStyleSheet(armed ? QStringLiteral("QToolButton{border:1px solid #3daee9;border-radius:3px;"
                                                         "background-color:rgba(61,174,233,40);}")
                                        : QStringLiteral("QToolButton{border:1px solid transparent;}"));
    }
}

// Without a link installed nothing happens, and focused is not emitted either. With one, the
// trading window gets the instrument before the signal names this workspace.
void MarketDockForm::tellTradingWindow(const QString &instrumentID)
{
    if (!inputOrderForm)
        return;
    inputOrderForm(instrumentID, -1);
    emit focused(objectName());
}

// Moves linked docks that show a chart and leaves linked market lists where they are. Passing null
// for except moves every linked chart, including the one the choice came from. Each record is
// updated before its form, and KLineType stays as it was.
void MarketDockForm::moveLinkedCharts(const QString &instrumentID, ads::CDockWidget *except)
{
    for (ads::CDockWidget *linked : qAsConst(linkedDocks)) {
        if (linked == except)
            continue;
        DockEntry &entry = dockEntries[linked->objectName()];
        if (!isChart(entry.WidgetType))
            continue;
        entry.InstrumentID = instrumentID;
        if (auto *linkedDock = qobject_cast<BaseDockForm *>(linked); linkedDock && linkedDock->form)
            linkedDock->form->showInstrument(instrumentID, -1, StackedWidgetShowType_None);
    }
}

// The focused form takes the instrument whether or not it is linked, and is then excluded below so
// that it is not set twice. Unlike linkInstrument, this neither waits for isReady nor informs the
// trading window.
void MarketDockForm::selectInstrument(QString instrumentID)
{
    MarketInstrumentManager::instance()->setCurrentInstrumentList({});
    BaseDockForm *target = focusedDock();
    if (target) {
        DockEntry &entry = dockEntries[target->objectName()];
        if (entry.form) {
            entry.InstrumentID = instrumentID;
            entry.form->selectInstrument(instrumentID);
        }
    }
    moveLinkedCharts(instrumentID, target);
}

void MarketDockForm::linkInstrument(QString instrumentID)
{
    if (!isReady)
        return;
    tellTradingWindow(instrumentID);
    moveLinkedCharts(instrumentID, nullptr);
}

// Differs from linkInstrument in first recording the instrument for the dock that sent the signal.
// During the start-up delay even that record is skipped.
void MarketDockForm::onInstrumentChange(QString instrumentID)
{
    if (!isReady)
        return;
    if (auto *origin = qobject_cast<BaseDockForm *>(sender()))
        dockEntries[origin->objectName()].InstrumentID = instrumentID;
    tellTradingWindow(instrumentID);
    moveLinkedCharts(instrumentID, nullptr);
}

// Focusing a chart hands its recorded instrument to the trading window; focusing another kind of
// page leaves the trading window as it is. The buttons are refreshed also when focus is lost and
// now is null.
void MarketDockForm::onFocusedDockWidgetChanged(ads::CDockWidget *, ads::CDockWidget *now)
{
    if (now) {
        const auto entry = dockEntries.constFind(now->objectName());
        if (entry != dockEntries.constEnd() && isChart(entry->WidgetType))
            tellTradingWindow(entry->InstrumentID);
    }
    updateDrawToolButtons();
}

void MarketDockForm::setMiniInputHidden(bool hidden)
{
    for (const DockEntry &entry : qAsConst(dockEntries)) {
        // Docks with a navigation pane have a record but no form.
        if (entry.form)
            entry.form->chartWindow->setMiniOrderHidden(hidden);
    }
}

void MarketDockForm::mousePressEvent(QMouseEvent *event)
{
    emit focused(objectName());
    QMainWindow::mousePressEvent(event);
}

// The keys written here, in exactly this spelling, are the ones restoreLayout reads. Renaming one
// on one side only would make saved layouts fall back to defaults.
void MarketDockForm::saveLayout()
{
    const std::unique_ptr<QSettings> stored = LayoutSettings::open();
    QSettings &settings = *stored;
    const QString name = objectName();
    settings.setValue(name + QStringLiteral("/mainWindowList"), dockNames);
    settings.setValue(name + QStringLiteral("/mainWindowTitile"), windowTitle());
    if (dockNames.isEmpty())
        settings.setValue(name + QStringLiteral("/dockingState"), QString());
    else
        settings.setValue(name + QStringLiteral("/dockingState"), dockManager->saveState(0));
    // Settings of docks closed since an earlier save are not removed, but restoreLayout reads only
    // the names in mainWindowList and so passes them over.
    for (auto it = dockEntries.constBegin(); it != dockEntries.constEnd(); ++it) {
        const QString prefix = QStringLiteral("%1/%2/").arg(name, it.key());
        settings.setValue(prefix + QStringLiteral("WidgetType"), it->WidgetType);
        settings.setValue(prefix + QStringLiteral("InstrumentID"), it->InstrumentID);
        settings.setValue(prefix + QStringLiteral("IsConnet"), it->IsConnet);
        settings.setValue(prefix + QStringLiteral("KLineType"), it->KLineType);
    }
}

// Meant for a freshly constructed workspace: it adds docks and does not remove existing ones. With
// createDefault true the stored values are ignored and a single navigation dock is made.
void MarketDockForm::restoreLayout(bool createDefault)
{
    const std::unique_ptr<QSettings> stored = LayoutSettings::open();
    QSettings &settings = *stored;
    const QString name = objectName();
    // A new workspace that reuses the name of one closed in an earlier run
    // starts afresh: the old docks do not exist here.
    dockNames = createDefault ? QStringList() : settings.value(name + QStringLiteral("/mainWindowList")).toStringList();
    const QString title = createDefault ? QString() : settings.value(name + QStringLiteral("/mainWindowTitile")).toString();
    // Replaces the title set in the constructor, with the object name standing in when none was
    // saved.
    setWindowTitle(title.isEmpty() ? name : title);
    if (dockNames.isEmpty()) {
        const QString first = QStringLiteral("workSpace0");
        dockEntries[first].WidgetType = StackedWidgetShowType_Navigation;
        addDock(createDock(first, false));
        if (createDefault)
            return;
    } else {
        // The loop walks dockNames itself, which works because createDock with restoring true does
        // not append to it. Each record is filled completely before createDock reads it.
        for (const QString &dockName : qAsConst(dockNames)) {
            const QString prefix = QStringLiteral("%1/%2/").arg(name, dockName);
            DockEntry &entry = dockEntries[dockName];
            entry.WidgetType = settings.value(prefix + QStringLiteral("WidgetType"), 0).toInt();
            entry.InstrumentID = settings.value(prefix + QStringLiteral("InstrumentID")).toString();
            entry.IsConnet = settings.value(prefix + QStringLiteral("IsConnet"), false).toBool();
            const int period = settings.value(prefix + QStringLiteral("KLineType"), 5).toInt();
            // A missing period reads as 5, and stored values below 1 become 5 as well: -1 or 0
            // gives 5, while 15 stays 15.
            entry.KLineType = period < 1 ? 5 : period;
            BaseDockForm *created = createDock(dockName, true);
            if (entry.IsConnet)
                linkedDocks.append(created);
            addDock(created);
        }
    }
    // A page without a saved docking state keeps the layout just made (the
    // docking library would log an empty state as corrupt data).
    const QByteArray state = settings.value(name + QStringLiteral("/dockingState")).toByteArray();
    // Comes last because the library matches the saved state to existing docks by object name. The
    // version 0 must equal the one given to saveState, or the state is rejected.
    if (!state.isEmpty())
        dockManager->restoreState(state, 0);
}
