#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// The chart window's navigation keys (arrows, page keys, End), at most one
// handling in every minimumIntervalMs. A key that comes sooner, as held or
// repeated keys do while the window is still drawing the last one, joins a
// run of presses of that key, handled once as soon as the interval has
// passed, with the number of presses: no press is lost and none is
// refused. GUI thread only.
class QdKeyRun : public QObject
{
    Q_OBJECT

public:
    static constexpr int minimumIntervalMs = 20;
    // Handles a key pressed count times in a row.
    using Handler = std::function<void(int key, int count)>;

    explicit QdKeyRun(Handler handler, QObject *parent = nullptr);

    void press(int key);
    // Handles the waiting run now: a key that is not a navigation key comes
    // after the presses before it.
    void flush();
    bool pending() const;

private:
    void handle(int key, int count);

    Handler handler;
    QTimer timer;
    // Since the last handling ended: presses queued behind a slow one come
    // in a burst right after it.
    QElapsedTimer sinceHandled;
    int runKey = 0;
    int runCount = 0;
};
