#pragma once

#include "util/ThreadedManager.h"

// Engine of the position roll-over orders, on a thread of its own.
// Created on first use; init() starts its thread once. The engine's own
// orders, signals and listener registration arrive with the engine.
class LocalPositionStrategyManager : public ThreadedManager
{
    Q_OBJECT

public:
    static LocalPositionStrategyManager *instance();
    void init();
};
