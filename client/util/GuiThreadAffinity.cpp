/*
 * Hands an object to the application's thread; Qt lets only its current thread push it.
 */
#include "util/GuiThreadAffinity.h"

#include <QCoreApplication>
#include <QThread>

void GuiThreadAffinity::adopt(QObject *object)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || !object || object->thread() == app->thread())
        return;
    object->moveToThread(app->thread());
}
