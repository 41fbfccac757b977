#pragma once

#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "support/WaitFor.h"

#include <QHash>
#include <QPair>

#include <memory>
#include <mutex>

// Saves the automatic stop settings through the engine and waits for its
// answer, which the dialog takes without waiting: true when stored, else
// *why (when given) says why not.
inline bool saveSettings(LocalAutoStopLossManager &engine, const AutoStopLossModel &settings, QString *why = nullptr)
{
    struct Answers
    {
        std::mutex mutex;
        QHash<quint64, QPair<bool, QString>> given;
    };
    const auto answers = std::make_shared<Answers>();
    // On the engine's thread, as it answers.
    const QMetaObject::Connection connection = QObject::connect(
        &engine, &LocalAutoStopLossManager::signalAutoStopLossSaved, [answers](quint64 request, bool saved, QString text) {
            std::lock_guard<std::mutex> lock(answers->mutex);
            answers->given.insert(request, {saved, text});
        });
    const quint64 request = engine.saveAutoStopLoss(settings);
    const auto answer = [&]() -> std::optional<QPair<bool, QString>> {
        std::lock_guard<std::mutex> lock(answers->mutex);
        if (!answers->given.contains(request))
            return std::nullopt;
        return answers->given.value(request);
    };
    const bool answered = waitFor([&] { return answer().has_value(); });
    QObject::disconnect(connection);
    if (!answered)
        return false;
    if (why)
        *why = answer()->second;
    return answer()->first;
}
