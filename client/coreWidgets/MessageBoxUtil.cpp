/*
 * Builds the box on the stack; exec() blocks, so the box outlives its own display.
 */
#include "coreWidgets/MessageBoxUtil.h"

void MessageBoxUtil::showMessageBox(QMessageBox::Icon icon, const QString &title,
                                    const QString &text, QWidget *parent)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent, Qt::Dialog | Qt::WindowStaysOnTopHint);
    box.exec();
}
