/*
 * One process-wide flag, false until set; the release store pairs with the acquire load across
 * threads.
 */
#include "localCondOrder/manager/TradingLoginState.h"

std::atomic<bool> TradingLoginState::s_loggedIn{false};

void TradingLoginState::setLoggedIn(bool loggedIn)
{
    s_loggedIn.store(loggedIn, std::memory_order_release);
}

bool TradingLoginState::isLoggedIn()
{
    return s_loggedIn.load(std::memory_order_acquire);
}
