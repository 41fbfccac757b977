#pragma once

#include <QEvent>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class LOCTradeCommandBase;

using LOCTradeCommandCallback = std::function<void(LOCTradeCommandBase *)>;

// Carries a request's completion back to the thread that made the request.
// Built on the requester's thread (which must run an event loop); the trading
// unit's thread emits signalCallback, and slotCallback then runs on the
// requester's thread: it calls the callback and frees the command and this
// wrapper. A command freed without completion frees its wrapper uncalled.
class LOCCallbackWrapper : public QObject
{
    Q_OBJECT

public:
    LOCCallbackWrapper();

    // Links a new wrapper holding the callback (which may be empty) to the
    // command; both belong to the calling thread.
    static void attach(LOCTradeCommandBase *command, LOCTradeCommandCallback callback);

    // Refuses a request at once on the calling thread: a temporary command of
    // the request's class with the result code goes to the callback (when
    // set) before this returns and is destroyed afterwards.
    template <class Command>
    static void refuse(int result, const LOCTradeCommandCallback &callback)
    {
        Command command;
        command.result = result;
        if (callback)
            callback(&command);
    }

    // Calls slotCallback on the requester's thread, from the completing
    // thread (queued) or the requester's own (at once). The flag orders the
    // completing thread's writes before slotCallback's reads explicitly, not
    // only through Qt's event queue, which a race detector cannot see into.
    void complete();

    // Posted even when completed on the requester's own thread, so the
    // requester learns the outcome after its request call has returned.
    bool postsAlways = false;
    // Not owned until slotCallback runs.
    LOCTradeCommandBase *command = nullptr;
    LOCTradeCommandCallback callback;
    std::atomic<bool> completed{false};

signals:
    void signalCallback();

public slots:
    void slotCallback();

protected:
    bool event(QEvent *event) override;

private:
    static QEvent::Type completionEventType();

    // Made with the wrapper on the requester's thread and posted by complete:
    // the application's event filters read a posted event before event() runs,
    // so one made on the completing thread would reach them unordered.
    std::unique_ptr<QEvent> completion;
};
