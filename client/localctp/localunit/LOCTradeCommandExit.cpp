/*
 * Leaves the type code at the base's default, which is Exit.
 */
#include "localctp/localunit/LOCTradeCommandExit.h"

LOCTradeCommandExit::LOCTradeCommandExit() = default;
