#include "manager/trade/CancelRefusal.h"

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "util/CodeText.h"
#include "util/LogManager.h"

#include <QCoreApplication>

QString CancelRefusal::text(const QString &accountName, const LOCTradeCommandBase *command)
{
    if (!command || command->result == 0)
        return {};
    return QCoreApplication::translate("CancelRefusal", "用户%1撤单时返回了服务器端错误，%2")
        .arg(accountName, resultCodeText(command->result));
}

LOCTradeCommandCallback CancelRefusal::reportTo(const QString &accountName,
                                                std::function<void(const QString &)> report)
{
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
