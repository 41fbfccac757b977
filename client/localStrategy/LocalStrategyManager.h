#pragma once

#include "util/ThreadedManager.h"

// Manager of the algorithmic strategies, on a thread of its own.
// Created on first use; init() starts its thread once. The engine's own
// orders, signals and listener registration arrive with the engine.
class LocalStrategyManager : public ThreadedManager
{
    Q_OBJECT

public:
    static LocalStrategyManager *instance();
    void init();
};
