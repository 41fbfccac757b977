#pragma once

#include <QObject>
#include <QString>

// The process's one channel for pop-up notices. Any part of the client, on any
// thread, emits ShowInfomation on it; the shell's notice board receives the
// signal queued and builds the notice on the GUI thread. The object itself
// draws nothing, so the engines link it without widgets.
//
// Made during static initialisation, before main runs, and torn down last of
// all singletons (ExitOrder::PopupManagePlace). The notices live with the
// shell's board, which the main window destroys before the application object.
class PopupManage : public QObject
{
    Q_OBJECT

public:
    // Created on first use (static initialisation makes the first call); made
    // again when a test ran the exit teardowns.
    static PopupManage *instance();

    PopupManage() = default;

signals:
    // A request for a notice; connected only by the shell's notice board.
    void ShowInfomation(QString title, QString text);
};
