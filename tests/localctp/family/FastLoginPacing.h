#pragma once

#include "localctp/family/LOCCTPLoginPacing.h"

// The login's quiet waits in milliseconds (against the simulated front,
// which answers at once); its queries keep the front's spacing.
inline void useFastLoginPacing()
{
    LOCCTPLoginPacing::setQuietMs(20);
}
