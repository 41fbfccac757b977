#pragma once

#include <QApplication>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

// The mouse and keyboard as a trader uses them on the client's windows.
// Header only, as the programs that do not test widgets link no widgets.
class ClientInput
{
public:
    // A click where the trader sees the middle of the widget, taken by
    // whatever child lies there, as a real click would be; false without a
    // widget.
    static bool clickCentre(QWidget *widget)
    {
        if (!widget)
            return false;
        QWidget *top = widget->window();
        const QPoint at = widget->mapTo(top, widget->rect().center());
        QWidget *target = top->childAt(at);
        if (!target)
            target = top;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(top, at));
        return true;
    }

    // A click on the tab of that caption; false when there is none or the
    // click did not make it current.
    static bool clickTab(QTabWidget *tabs, const QString &caption)
    {
        if (!tabs)
            return false;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == caption) {
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
                return tabs->currentIndex() == i;
            }
        }
        return false;
    }

    // Replaces whatever the box holds by the text: a click into it, select
    // all, delete and the keys, which go where the keyboard's would go.
    static bool typeInto(QWidget *box, const QString &text)
    {
        if (!clickCentre(box))
            return false;
        QWidget *focus = QApplication::focusWidget();
        QWidget *keys = focus && (focus == box || box->isAncestorOf(focus)) ? focus : box;
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(keys, Qt::Key_Delete);
        QTest::keyClicks(keys, text);
        return true;
    }
};
