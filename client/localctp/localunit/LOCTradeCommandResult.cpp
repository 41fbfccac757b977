/*
 * Turns a command's result code into the text shown to the user, through one switch in a
 * file-local class that a free function exposes.
 */
#include "localctp/localunit/LOCTradeCommandResult.h"

#include <QCoreApplication>

namespace {
class LOCTradeCommandResultText
{
    // Gives the class a static tr() without deriving from QObject. The class name is the
    // translation context, so renaming it would detach existing translations from these texts.
    Q_DECLARE_TR_FUNCTIONS(LOCTradeCommandResultText)

public:
    static QString of(int code)
    {
        switch (code) {
        case LOCTradeCommandResult_Success:
            return tr("成功");
        case LOCTradeCommandResult_UnitNotRunning:
            return tr("账户连接状态错误");
        case LOCTradeCommandResult_NoUnit:
            return tr("未能找到该账户");
        case LOCTradeCommandResult_SendFailed:
            return tr("发生了未知错误");
        case LOCTradeCommandResult_NoCTPObject:
            return tr("未能找到该账户的CTP对象");
        case LOCTradeCommandResult_SettlementUnconfirmed:
            return tr("核算单尚未确认");
        default:
            return tr("无法识别的错误代码:%1").arg(code);
        }
    }
};
} // namespace

QString tradeCommandResultText(int code)
{
    return LOCTradeCommandResultText::of(code);
}
