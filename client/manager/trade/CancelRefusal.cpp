/*
 * Turns a finished cancel command into a message for the user and wraps that in completion
 * callbacks. toLogView builds on reportTo and reportTo on text; along this chain an empty text is
 * the sign that there is nothing to report.
 */
#include "manager/trade/CancelRefusal.h"

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "manager/trade/CommandRefusal.h"
#include "util/LogManager.h"

#include <QCoreApplication>

QString CancelRefusal::text(const QString &accountName, const LOCTradeCommandBase *command)
{
    // A null command counts as nothing to report, just like result 0, and result is read only
    // after this test.
    if (!command || command->result == 0)
        return {};
    const int result = command->result;
    // The cancel never left the client: no server refused it.
    if (CommandRefusal::byClient(result))
        return QCoreApplication::translate("CancelRefusal", "用户%1撤单未发出，客户端拒绝：%2")
            .arg(accountName, CommandRefusal::reason(result));
    return QCoreApplication::translate("CancelRefusal", "用户%1撤单时返回了服务器端错误，%2")
        .arg(accountName, CommandRefusal::reason(result));
}

LOCTradeCommandCallback CancelRefusal::reportTo(const QString &accountName,
                                                std::function<void(const QString &)> report)
{
    // The name and the report function are held by value because the callback runs after this call
    // has returned; the command is only read while the callback runs.
    return [accountName, report = std::move(report)](LOCTradeCommandBase *command) {
        const QString refusal = text(accountName, command);
        if (!refusal.isEmpty())
            report(refusal);
    };
}

LOCTradeCommandCallback CancelRefusal::toLogView(const QString &accountName)
{
    return reportTo(accountName, [](const QString &refusal) { LogManager::instance()->addLog(LogLevelError, refusal); });
}
