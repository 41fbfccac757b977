#pragma once

#include "util/ThreadedManager.h"

// Engine of the price-conditional orders, on a thread of its own.
// Created on first use; init() starts its thread once. The engine's own
// orders, signals and listener registration arrive with the engine.
class LocalPriceCondOrderManager : public ThreadedManager
{
    Q_OBJECT

public:
    static LocalPriceCondOrderManager *instance();
    void init();
};
