/*
 * Turns mouse presses into menus and menu picks into work on the charts, the instrument list or
 * the window. A right press goes through press, which gathers what was hit and the drawing state
 * and hands both to the context menu; a pick comes back through the callbacks made in commands.
 * The drawing commands pass through drawingAction, which refreshes the menu when one reports a
 * change. What is on show is asked of host and pages at each use, so nothing here has to follow a
 * switch of page or instrument.
 */
#include "form/market/QuoteDisplay/QdChartMenus.h"

#include "form/market/QuoteDisplay/QdChartPages.h"
#include "form/market/QuoteDisplay/QdDrawingActions.h"
#include "form/market/QuoteDisplay/QdPaneParams.h"
#include "manager/market/MarketInstrumentManager.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"

#include <QCursor>
#include <QMessageBox>
#include <QMouseEvent>

using namespace QuoteDisplay;

QdChartMenus::QdChartMenus(QWidget *owner, QdChartPages &charts, Host windowHost)
    : window(owner)
    , pages(charts)
    , host(std::move(windowHost))
    , criticalBox([](QWidget *parent, const QString &title, const QString &text) {
        QMessageBox::critical(parent, title, text);
    })
    , contextMenu(std::make_unique<QdChartMenu>(window, commands()))
{
}

QdChartMenus::~QdChartMenus() = default;

QdChartMenu::Commands QdChartMenus::commands()
{
    QdChartMenu::Commands commands;
    commands.addCustom = [this] {
        // The id is asked for at the moment of the pick, so the command applies to the instrument
        // then on show, even if it changed while the menu was open.
        if (!host.shownId().isEmpty())
            MarketInstrumentManager::instance()->addCustomInstrument(host.shownId());
    };
    commands.removeCustom = [this] {
        if (!host.shownId().isEmpty())
            MarketInstrumentManager::instance()->removeCustomInstrument(host.shownId());
    };
    commands.drawSettings = [this] {
        drawingAction([this](QdQuoteDisplayWidget &chart) {
            return QdDrawingActions::edit(chart, host.decimals(), window,
                                          [this](const QString &title, const QString &text) {
                                              // The box is looked up when a failure is shown, so
                                              // one set later through setCriticalBox takes effect
                                              // without rebuilding the menu.
                                              criticalBox(window, title, text);
                                          });
        });
    };
    commands.toggleLock = [this] { drawingAction(&QdDrawingActions::toggleLock); };
    commands.deleteDrawing = [this] { deleteDrawing(); };
    commands.deleteAll = [this] { deleteAllDrawings(); };
    commands.setPaneCount = [this](int panes) { setPaneCount(panes); };
    commands.topBottom = [this] { host.openWidget(Qt::Vertical); };
    commands.leftRight = [this] { host.openWidget(Qt::Horizontal); };
    commands.close = [this] { host.closeWidget(); };
    return commands;
}

QMenu *QdChartMenus::menu() const
{
    return contextMenu->menu();
}

void QdChartMenus::setCriticalBox(CriticalBox box)
{
    criticalBox = std::move(box);
}

QdChartMenu::DrawingState QdChartMenus::drawingState() const
{
    QdBarWidgetControl *control = pages.current();
    // Where drawing is not allowed or the page has no chart, stateOf gets null and reports no
    // drawing state, but still the right page.
    return QdChartMenu::stateOf(host.canDraw() && control ? control->getWidget() : nullptr, pages.page() == 0);
}

void QdChartMenus::updateState()
{
    contextMenu->showState(drawingState());
}

bool QdChartMenus::press(QdBarWidgetControl *pressed, QMouseEvent *event)
{
    QdBarWidgetControl *visible = pages.current();
    // This comes before the other cases so that the press that cancels a tool neither selects a
    // drawing nor opens the menu. A right press on the other chart does not cancel it.
    if (event->button() == Qt::RightButton && pressed == visible &&
        visible->getWidget()->getDrawTool() != QdDrawToolType(0)) {
        visible->getWidget()->cancelDrawTool();
        visible->updateData();
        window->setProperty("suppressContextMenuOnce", true);
        updateState();
        return true;
    }
    if (event->button() == Qt::LeftButton) {
        // The point goes in as the press position, and what PosInAxisText leaves in it is where
        // the menu opens.
        QPoint corner = event->pos();
        const int pane = pressed->PosInAxisText(corner);
        // Pane 1 and negative results open no menu: 0 and 2 are taken, while 1 and -1 return false
        // and leave the press to the caller.
        if (pane == 0 || pane > 1) {
            openPaneMenu(pressed, pane, pressed->getWidget()->mapToGlobal(corner));
            return true;
        }
        return false;
    }
    if (event->button() != Qt::RightButton)
        return false;

    const QString shownId = host.shownId();
    QdChartMenu::Press press;
    // The hit test must precede drawingState() below, so that the state includes a selection made
    // by this press. It is skipped for the other chart, whose drawings the commands do not act on.
    press.onDrawing = pressed == visible && visible->getWidget()->selectDrawObjectAt(event->pos());
    press.instrumentShown = !shownId.isEmpty();
    press.custom = press.instrumentShown && MarketInstrumentManager::instance()->customInstruments().contains(shownId);
    press.onVisibleChart = pressed == visible;
    contextMenu->popupFor(press, drawingState(), QCursor::pos());
    // The press is reported as not taken although the menu was opened.
    return false;
}

void QdChartMenus::openPaneMenu(QdBarWidgetControl *control, int pane, const QPoint &corner)
{
    QdChartMenu::popupPaneMenu(window, pane, corner, [control, pane](const QString &type) {
        QdGraphParam param = QdPaneParams::ofType(type);
        // The price pane's prices keep their decimals and their tick.
        if (pane == 0) {
            // The new type's parameters would otherwise replace both values. They are read at the
            // time of the pick, not when the menu opens.
            QdGraphParam current;
            control->getGraphParam(0, current);
            param.precision = current.precision;
            param.tick = current.tick;
        }
        control->setGraphParam(pane, param);
        control->updateData();
    });
}

void QdChartMenus::setPaneCount(int count)
{
    // Any page other than 0 falls to the time-share chart here, so unlike current() this gives no
    // null.
    QdBarWidgetControl *control = pages.page() == 0 ? pages.kLine() : pages.trend();
    const int panes = control->getAxisCount();
    if (count < panes) {
        control->setAxisCount(count);
    } else {
        // Existing panes keep their graphs. Going from 2 to 4 sets panes 2 and 3; an equal count
        // runs no step and just lays the chart out again.
        for (int pane = panes; pane < count; ++pane)
            control->setGraphParam(pane,
                                   QdPaneParams::ofType(QdPaneParams::addedPaneType(pane, control == pages.kLine())));
    }
    control->updateData();
}

void QdChartMenus::drawingAction(const std::function<bool(QdQuoteDisplayWidget &)> &action)
{
    // canDraw() is asked first because the action needs a chart on show. An action that returns
    // false leaves the menu as it was.
    if (host.canDraw() && action(*pages.current()->getWidget()))
        updateState();
}

void QdChartMenus::deleteDrawing()
{
    drawingAction(&QdDrawingActions::deleteSelected);
}

void QdChartMenus::deleteAllDrawings()
{
    drawingAction(&QdDrawingActions::deleteUnlocked);
}
