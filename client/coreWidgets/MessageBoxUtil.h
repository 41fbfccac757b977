#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The client's standard message box: the icon, the single button Ok, always
// on top. GUI thread.
class MessageBoxUtil
{
public:
    // Runs the box modally; returns when it is closed.
    static void showMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                               QWidget *parent);
};
