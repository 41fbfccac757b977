#include "localctp/velkrantoouter/LOCKivOuterSpiObject.h"

template class LOCCTPSpi<LOCKivOuterTraits>;
