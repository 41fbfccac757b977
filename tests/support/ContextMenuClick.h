#pragma once

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>

// The visible entries of the menu, separators left out.
inline QStringList visibleMenuEntries(QMenu *menu)
{
    QStringList out;
    if (!menu)
        return out;
    for (QAction *action : menu->actions())
        if (!action->isSeparator() && action->isVisible())
            out.append(action->text());
    return out;
}

// A right click at that point of the view, through the window system as the
// trader's mouse makes it: the entries of the menu that opens, which is then
// closed, or in which the entry `choose` is clicked. None when no menu came.
inline QStringList rightClickMenu(QAbstractItemView *view, const QPoint &inViewport, const QString &choose = QString())
{
    QWidget *window = view->window();
    QStringList shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        shown = visibleMenuEntries(menu);
        for (QAction *action : menu->actions()) {
            if (!choose.isEmpty() && action->isVisible() && action->text() == choose) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        menu->close();
    });
    poll.start(10);
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, view->viewport()->mapTo(window, inViewport));
    return shown;
}
