#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>

// The client's login state: whether the trader has logged in, through the
// single-account login (one broker account, the user name its number) or
// the multi-account login (a user name under which the trader's stored
// accounts are listed), and under which user name. The login dialog sets
// it, the main window's logout clears it; the main window's status label
// follows loginChanged. The price- and time-conditional engines evaluate
// nothing before a login, the account panel acts only while one exists, and
// the account dialog stores new accounts under the user name. Whether there
// is a login is isLoggedIn's to say, for either kind; nothing else compares
// the type to decide that.
//
// It lives here rather than in the main window so that the engines' threads
// never read a window that may already be gone at exit.
//
// Threads: any thread reads and writes; loginChanged is emitted on the
// writing thread, after the state changed.
class TradingLoginState : public QObject
{
    Q_OBJECT

public:
    enum LoginType {
        LoginType_None = 0,
        LoginType_SingleAccount = 1,
        LoginType_MultiAccount = 2,
    };

    // The object that emits loginChanged; created on first use.
    static TradingLoginState *instance();

    // Type LoginType_None also empties the user name; any other type than
    // the three above is refused (logged) and changes nothing.
    static void setLoginInfo(const QString &userName, int loginType);
    static void clearLogin();
    static int loginType();
    static QString loginUserName();

    // A login of the single-account type with the current user name, or no
    // login at all.
    static void setLoggedIn(bool loggedIn);
    // Whether a stored login type is a login, of either kind.
    static bool meansLoggedIn(int loginType);
    static bool isLoggedIn();

signals:
    void loginChanged(QString userName, int loginType);

private:
    TradingLoginState() = default;

    static std::atomic<int> s_loginType;
    // Guards s_userName; never held while emitting.
    static std::mutex s_userNameMutex;
    static QString s_userName;
};
