#pragma once

#include "util/ThreadedManager.h"

// Engine of the automatic stop-loss and take-profit, on a thread of its own.
// Created on first use; init() starts its thread once. The engine's own
// orders, signals and listener registration arrive with the engine.
class LocalAutoStopLossManager : public ThreadedManager
{
    Q_OBJECT

public:
    static LocalAutoStopLossManager *instance();
    void init();
};
