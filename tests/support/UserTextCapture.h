#pragma once

#include <QString>

// Collects what the program shows the user while it exists: the texts of the
// log view's records (LogManager::logReceived, emitted on the log thread)
// and of the pop-up notices (PopupManage::ShowInfomation, emitted on any
// thread). One capture at a time.
//
// The texts are taken on the emitting thread under a mutex of their own, so
// a race detector sees the hand-over, and the connections are made once and
// never removed: removing one while a text passes would race with it.
class UserTextCapture
{
public:
    UserTextCapture();
    ~UserTextCapture();
    UserTextCapture(const UserTextCapture &) = delete;
    UserTextCapture &operator=(const UserTextCapture &) = delete;

    // How many log view records, or notices, hold the text; waits (a
    // condition wait, not a measure) until at least atLeast came.
    int shown(const QString &text, int atLeast = 0) const;
    int notices(const QString &text, int atLeast = 0) const;
    // Forgets what came so far.
    void clear();
};
