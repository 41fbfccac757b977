/*
 * Holds the login type in an atomic and the user name behind a mutex. Every change goes through
 * setLoginInfo, which stores the name, then the type, then emits.
 */
#include "manager/trade/TradingLoginState.h"

#include <easylogging++.h>

std::atomic<int> TradingLoginState::s_loginType{TradingLoginState::LoginType_None};
std::mutex TradingLoginState::s_userNameMutex;
QString TradingLoginState::s_userName;

TradingLoginState *TradingLoginState::instance()
{
    // Never deleted, so the pointer stays valid while the process exits.
    static TradingLoginState *state = new TradingLoginState;
    return state;
}

void TradingLoginState::setLoginInfo(const QString &userName, int loginType)
{
    if (loginType != LoginType_None && !meansLoggedIn(loginType)) {
        LOG(ERROR) << QStringLiteral("无法识别的登录类型:%1").arg(loginType);
        return;
    }
    const QString name = loginType == LoginType_None ? QString() : userName;
    {
        std::lock_guard<std::mutex> lock(s_userNameMutex);
        s_userName = name;
    }
    // Pairs with the acquire in loginType: a thread that sees this type and then asks for the name
    // gets this name or a later one.
    s_loginType.store(loginType, std::memory_order_release);
    emit instance()->loginChanged(name, loginType);
}

void TradingLoginState::clearLogin()
{
    setLoginInfo(QString(), LoginType_None);
}

int TradingLoginState::loginType()
{
    return s_loginType.load(std::memory_order_acquire);
}

QString TradingLoginState::loginUserName()
{
    std::lock_guard<std::mutex> lock(s_userNameMutex);
    return s_userName;
}

void TradingLoginState::setLoggedIn(bool loggedIn)
{
    // loginUserName has released the name's mutex before setLoginInfo locks it again.
    if (loggedIn)
        setLoginInfo(loginUserName(), LoginType_SingleAccount);
    else
        clearLogin();
}

bool TradingLoginState::meansLoggedIn(int loginType)
{
    return loginType == LoginType_SingleAccount || loginType == LoginType_MultiAccount;
}

bool TradingLoginState::isLoggedIn()
{
    return meansLoggedIn(loginType());
}
