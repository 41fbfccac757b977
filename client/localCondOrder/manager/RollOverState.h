#pragma once

#include "model/PositionStrategyModel.h"

// States of a roll-over (PositionStrategyModel::state).
enum PositionStrategyState : int {
    PositionStrategyState_NotStarted = 0,
    PositionStrategyState_Running = 1,
    PositionStrategyState_Paused = 2,
    PositionStrategyState_Completed = 3,
    PositionStrategyState_Stopped = 4,
};

// What a roll-over's state allows.
class RollOverState
{
public:
    // Completed or stopped: it never runs again.
    static bool hasEnded(const PositionStrategyModel &model)
    {
        return model.state == PositionStrategyState_Completed || model.state == PositionStrategyState_Stopped;
    }

    // Its orders' reports move its lots. A paused roll-over still books
    // them: the lots it closes while paused are opened when it resumes.
    static bool booksOrders(const PositionStrategyModel &model)
    {
        return model.state == PositionStrategyState_Running || model.state == PositionStrategyState_Paused;
    }
};
