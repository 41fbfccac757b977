#pragma once

#include <atomic>

// Whether a trading login has been made in this run. The shell sets it when
// the user logs an account in; the price- and time-conditional engines
// evaluate nothing before that. Any thread.
class TradingLoginState
{
public:
    static void setLoggedIn(bool loggedIn);
    static bool isLoggedIn();

private:
    static std::atomic<bool> s_loggedIn;
};
