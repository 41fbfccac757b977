#include "MarketManagerSignalReceiveInMain.h"
