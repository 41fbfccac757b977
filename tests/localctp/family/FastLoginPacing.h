#pragma once

#include "localctp/family/LOCCTPLoginPacing.h"

// The post-login waits of a login in milliseconds (against the simulated
// front, which answers at once); the polls run out after polls x 10 ms.
inline void useFastLoginPacing(int polls)
{
    LOCCTPLoginPacing::Values fast;
    fast.quietMs = 20;
    fast.pollMs = 10;
    fast.polls = polls;
    fast.pauseMs = 1;
    LOCCTPLoginPacing::set(fast);
}
