/*
 * Keeps the engine's reports under one mutex, for the test's thread to read.
 */
#include "TimeCondEngineFixture.h"

void EngineReports::onState(int id, LocalCondOrderState state, QString memo)
{
    std::lock_guard<std::mutex> lock(mutex);
    stateList << QStringLiteral("%1:%2").arg(id).arg(int(state));
    // Overwrites: a later empty memo clears the reason.
    memos[id] = memo;
}

void EngineReports::onInitTable(QList<LocalTimeCondOrderModel> orders)
{
    std::lock_guard<std::mutex> lock(mutex);
    shownList = orders;
}
