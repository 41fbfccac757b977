#pragma once

#include "localctp/family/LOCCTPLoginPacing.h"

// The login's quiet wait and its pauses in milliseconds (against the
// simulated front, which answers at once); its queries keep the front's
// spacing.
inline void useFastLoginPacing()
{
    LOCCTPLoginPacing::Values fast;
    fast.quietMs = 20;
    fast.pauseMs = 1;
    LOCCTPLoginPacing::set(fast);
}
