/*
 * Builds one QMenu up front and afterwards shows, hides, enables or relabels its actions.
 * showState derives their visibility from the drawing state, and popupFor runs it first and then
 * changes the result by what was pressed, so the later settings win. stateOf turns a chart into
 * the state both of them take. The pane menu shares nothing with this menu: popupPaneMenu builds a
 * new one on each call.
 */
#include "form/market/QuoteDisplay/QdChartMenu.h"

#include "form/market/QuoteDisplay/QdPaneParams.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"

#include <QAction>
#include <QMenu>
#include <QStringList>

QdChartMenu::QdChartMenu(QWidget *parent, Commands commands)
    : contextMenu(new QMenu(parent))
{
    addCustom = contextMenu->addAction(QStringLiteral("添加自选"), commands.addCustom);
    removeCustom = contextMenu->addAction(QStringLiteral("删除自选"), commands.removeCustom);
    separator1 = contextMenu->addSeparator();
    drawSettings = contextMenu->addAction(QStringLiteral("绘图设置"), commands.drawSettings);
    lock = contextMenu->addAction(QStringLiteral("锁定绘图"), commands.toggleLock);
    deleteDrawing = contextMenu->addAction(QStringLiteral("删除绘图"), commands.deleteDrawing);
    deleteAll = contextMenu->addAction(QStringLiteral("删除全部绘图"), commands.deleteAll);
    auto *views = new QMenu(QStringLiteral("切换视图"), contextMenu);
    const QStringList viewNames{QStringLiteral("主图"), QStringLiteral("二图视图"), QStringLiteral("三图视图"),
                                QStringLiteral("四图视图")};
    // The index is captured by value and is one less than the pane count: the first entry (i = 0)
    // asks for 1 pane, the last (i = 3) for 4.
    for (int i = 0; i < viewNames.size(); ++i)
        views->addAction(viewNames[i], [setPaneCount = commands.setPaneCount, i] { setPaneCount(i + 1); });
    switchView = contextMenu->addMenu(views);
    separator2 = contextMenu->addSeparator();
    topBottom = contextMenu->addAction(QStringLiteral("上下布局"), commands.topBottom);
    leftRight = contextMenu->addAction(QStringLiteral("左右布局"), commands.leftRight);
    close = contextMenu->addAction(QStringLiteral("关闭"), commands.close);
    close->setObjectName(QStringLiteral("actionClose"));
}

QdChartMenu::DrawingState QdChartMenu::stateOf(const QuoteDisplay::QdQuoteDisplayWidget *chart, bool kLinePage)
{
    DrawingState state;
    // A null chart makes the first three flags false, since each && stops before the chart is
    // used; kLinePage is passed on regardless.
    state.canDraw = chart != nullptr;
    state.selected = chart && chart->hasSelectedDrawObject();
    state.locked = state.selected && chart->isSelectedDrawObjectLocked();
    state.kLinePage = kLinePage;
    return state;
}

void QdChartMenu::showState(const DrawingState &state)
{
    // A selection counts only where one may draw, and a lock only with a selection, so an
    // inconsistent state cannot show half of the drawing commands.
    const bool selected = state.canDraw && state.selected;
    const bool locked = selected && state.locked;
    separator1->setVisible(state.canDraw);
    deleteAll->setVisible(state.canDraw);
    drawSettings->setVisible(selected);
    lock->setVisible(selected);
    deleteDrawing->setVisible(selected);
    lock->setText(locked ? QStringLiteral("解锁绘图") : QStringLiteral("锁定绘图"));
    deleteDrawing->setEnabled(selected && !locked);
    // isVisible() reads the action's own flag, so this line can hide the action but not bring it
    // back. Once a selection has hidden it, it stays hidden until popupFor decides again.
    addCustom->setVisible(addCustom->isVisible() && !selected);
    removeCustom->setVisible(removeCustom->isVisible() && !selected);
    switchView->setVisible(!selected && state.kLinePage);
    for (QAction *action : {separator2, topBottom, leftRight, close})
        action->setVisible(!selected);
}

void QdChartMenu::popupFor(const Press &press, const DrawingState &state, const QPoint &at)
{
    const bool add = press.instrumentShown && !press.custom;
    const bool remove = press.instrumentShown && press.custom;
    addCustom->setVisible(add);
    removeCustom->setVisible(remove);
    switchView->setVisible(state.kLinePage);
    showState(state);
    // On a drawing, the settings, lock and delete actions stay as showState left them and the
    // chart-wide entries go.
    if (press.onDrawing) {
        for (QAction *action : {addCustom, removeCustom, switchView, separator2, topBottom, leftRight, close})
            action->setVisible(false);
    } else {
        // Off a drawing these go even if one is still selected. In that case showState has also
        // hidden the custom list entries, so they are set a second time below.
        for (QAction *action : {drawSettings, lock, deleteDrawing})
            action->setVisible(false);
        separator1->setVisible(press.onVisibleChart);
        deleteAll->setVisible(press.onVisibleChart);
        addCustom->setVisible(add);
        removeCustom->setVisible(remove);
    }
    // Not exec: no nested event loop runs inside the press handling.
    contextMenu->popup(at);
}

void QdChartMenu::popupPaneMenu(QWidget *parent, int pane, const QPoint &corner,
                                const std::function<void(const QString &type)> &chosen)
{
    auto *menu = new QMenu(parent);
    // Each call makes a new menu, which would otherwise pile up under the parent until that is
    // destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("paneMenu"));
    menu->setStyleSheet(QStringLiteral(
        "QMenu {background-color: white;}QMenu::item:selected{background:rgb(204, 232, 255);color:black;}"));
    for (const QdPaneParams::Choice &choice : QdPaneParams::paneChoices(pane)) {
        // popup() returns before anything is picked, so the action keeps its own copies of the
        // type and of chosen; references would dangle by then.
        const QString type = choice.type;
        menu->addAction(choice.caption, [chosen, type] { chosen(type); });
    }
    menu->popup(corner);
}
