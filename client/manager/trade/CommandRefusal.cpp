/*
 * Sorts a command's result into the trade engine's own codes and all others, and uses that same
 * split both to tell who refused and to choose where the reason's text comes from.
 */
#include "manager/trade/CommandRefusal.h"

#include "localctp/localunit/LOCTradeCommandResult.h"
#include "util/CodeText.h"

namespace {

bool isTradeEngineCode(int result)
{
    // A code not listed here is left to the code table by byClient and reason alike, so a new
    // engine code has to be added to this list.
    switch (result) {
    case LOCTradeCommandResult_UnitNotRunning:
    case LOCTradeCommandResult_NoUnit:
    case LOCTradeCommandResult_SendFailed:
    case LOCTradeCommandResult_NoCTPObject:
    case LOCTradeCommandResult_SettlementUnconfirmed:
        return true;
    default:
        return false;
    }
}

} // namespace

bool CommandRefusal::byClient(int result)
{
    return isTradeEngineCode(result) || isClientResultCode(result);
}

QString CommandRefusal::reason(int result)
{
    return isTradeEngineCode(result) ? tradeCommandResultText(result) : resultCodeText(result);
}
