#pragma once

#include <QString>

// Outcome of a trade command; 0 until something went wrong.
enum LOCTradeCommandResult : int {
    // Handed to the broker adapter (queries: and answered).
    LOCTradeCommandResult_Success = 0,
    LOCTradeCommandResult_UnitNotRunning = -1,
    LOCTradeCommandResult_NoUnit = -2,
    // The broker adapter refused the request.
    LOCTradeCommandResult_SendFailed = -3,
    LOCTradeCommandResult_NoCTPObject = -4,
    // Orders and cancels wait for the user's settlement confirmation.
    LOCTradeCommandResult_SettlementUnconfirmed = -5,
};

// The user-visible text of a command result; any other code gives
// "无法识别的错误代码:<code>". Safe on any thread.
QString tradeCommandResultText(int code);
