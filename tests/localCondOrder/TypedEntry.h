#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QTest>

// Keys typed into a box of a dialog as the trader types them: the dialog the
// active window, a click into the box, its text selected and replaced key by
// key.
inline void typeInto(QAbstractSpinBox *box, const QString &keys)
{
    QApplication::setActiveWindow(box->window());
    QLineEdit *editor = box->findChild<QLineEdit *>();
    QTest::mouseClick(editor, Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    // A key of a Chinese input method comes as text without a key code.
    for (const QChar key : keys) {
        if (key.unicode() < 0x80)
            QTest::keyClick(editor, key.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(key), Qt::NoModifier);
    }
}

// A click of the mouse on the button: the focus goes to it, so the box typed
// into is left first, as when the trader clicks.
inline void clickWithMouse(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types the keys into the box, clicks into each of the other boxes (each
// takes the focus from the one before) and then the button; the box's text
// after the click.
inline QString typeAndClick(QAbstractSpinBox *box, const QString &keys, QAbstractButton *button,
                            const QList<QAbstractSpinBox *> &others = {})
{
    typeInto(box, keys);
    for (QAbstractSpinBox *other : others) {
        if (other != box && other->isEnabled())
            QTest::mouseClick(other->findChild<QLineEdit *>(), Qt::LeftButton);
    }
    clickWithMouse(button);
    return box->text();
}
