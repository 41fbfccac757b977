/*
 * Emits the callback template LOCCTPSpi for the values in LOCKivTraits.
 */
#include "localctp/velkranto/LOCKivSpiObject.h"

template class LOCCTPSpi<LOCKivTraits>;
