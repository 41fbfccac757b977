#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>

// Keys typed into a box of a dialog as the trader types them: the dialog the
// active window, the box's text selected and replaced key by key (a key the
// box does not take is dropped, as on the screen).
inline void typeInto(QAbstractSpinBox *box, const QString &keys)
{
    QApplication::setActiveWindow(box->window());
    box->setFocus();
    QLineEdit *editor = box->findChild<QLineEdit *>();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, keys);
}

// A click of the mouse on the button: the focus goes to it, so the box typed
// into is left first, as when the trader clicks.
inline void clickWithMouse(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types the keys into the box and clicks the button; the box's text once it
// was left.
inline QString typeAndClick(QAbstractSpinBox *box, const QString &keys, QAbstractButton *button)
{
    typeInto(box, keys);
    clickWithMouse(button);
    return box->text();
}
