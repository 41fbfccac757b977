#pragma once

#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "support/WaitFor.h"

#include <QObject>

#include <gtest/gtest.h>

#include <optional>

// Adds the roll-over as the dialog does, by a request to the engine, and
// waits for its answer: the record as the engine took it (its id, state and
// memo).
inline PositionStrategyModel addedRollOver(LocalPositionStrategyManager &engine, const PositionStrategyModel &model)
{
    QObject context;
    quint64 request = 0;
    std::optional<PositionStrategyModel> answer;
    // Queued to this thread: handled while the wait below runs, once the
    // request's number is known.
    QObject::connect(&engine, &LocalPositionStrategyManager::signalPositionStrategyAdded, &context,
                     [&](quint64 answered, PositionStrategyModel added) {
                         if (answered == request)
                             answer = added;
                     },
                     Qt::QueuedConnection);
    request = engine.addPositionStrategy(model);
    EXPECT_NE(request, 0u);
    EXPECT_TRUE(waitFor([&] { return answer.has_value(); }));
    return answer.value_or(model);
}
