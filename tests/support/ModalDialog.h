#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Runs action on the next modal dialog of class Dialog once its exec() has
// started and it takes input; the action must close it. A dialog that does
// not come within the limit fails the test, and whatever modal dialog is open
// then is rejected, so that the click that opened it returns instead of
// hanging the test. The limit only guards against a hang.
template <class Dialog>
void onModal(std::function<void(Dialog *)> action, QDeadlineTimer deadline = QDeadlineTimer(30000))
{
    QTimer::singleShot(10, [action = std::move(action), deadline]() mutable {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isEnabled()) {
            action(dialog);
            return;
        }
        if (!deadline.hasExpired()) {
            onModal<Dialog>(std::move(action), deadline);
            return;
        }
        ADD_FAILURE() << "no modal " << Dialog::staticMetaObject.className() << " came";
        if (auto *open = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            open->reject();
    });
}
