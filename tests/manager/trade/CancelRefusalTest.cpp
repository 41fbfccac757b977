/*
 * Checks the words a trader gets when a cancel is refused, and the silence when it is not. A
 * result code set on a command goes through CommandRefusal::byClient, which tells who refused, and
 * CancelRefusal::text, which words it; reportTo wraps that text in a callback for the finished
 * command.
 */
#include "manager/trade/CancelRefusal.h"

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/trade/CommandRefusal.h"

#include <gtest/gtest.h>

namespace {

// Who refused a cancel, and why: the client's own refusals (the trade
// engine's codes and the code table's) never read as a server's error; any
// other code does.
TEST(CancelRefusalTest, SaysWhoRefusedTheCancel)
{
    // The sign of a code does not tell who refused: -999 is the client's own, but -6 is reported
    // as a server error, as is 25.
    const struct
    {
        int result;
        bool byClient;
        const char *text;
    } cases[] = {
        {LOCTradeCommandResult_SettlementUnconfirmed, true, "用户880002撤单未发出，客户端拒绝：核算单尚未确认"},
        {LOCTradeCommandResult_UnitNotRunning, true, "用户880002撤单未发出，客户端拒绝：账户连接状态错误"},
        {LOCTradeCommandResult_NoUnit, true, "用户880002撤单未发出，客户端拒绝：未能找到该账户"},
        {LOCTradeCommandResult_SendFailed, true, "用户880002撤单未发出，客户端拒绝：发生了未知错误"},
        {LOCTradeCommandResult_NoCTPObject, true, "用户880002撤单未发出，客户端拒绝：未能找到该账户的CTP对象"},
        {-999, true, "用户880002撤单未发出，客户端拒绝：账户连接状态错误"},
        {-1000, true, "用户880002撤单未发出，客户端拒绝：未能找到该账户"},
        {-9999, true, "用户880002撤单未发出，客户端拒绝：发生了未知错误"},
        {25, false, "用户880002撤单时返回了服务器端错误，无法识别的错误代码:25"},
        {-6, false, "用户880002撤单时返回了服务器端错误，无法识别的错误代码:-6"},
    };
    for (const auto &c : cases) {
        LOCTradeCommandBase command;
        command.result = c.result;
        EXPECT_EQ(CommandRefusal::byClient(c.result), c.byClient) << c.result;
        EXPECT_EQ(CancelRefusal::text(QStringLiteral("880002"), &command), QString::fromUtf8(c.text)) << c.result;
    }
}

// A fresh command and a null one both give an empty text, as neither carries a refusal.
TEST(CancelRefusalTest, ACancelThatWentThroughSaysNothing)
{
    LOCTradeCommandBase command;
    EXPECT_FALSE(CommandRefusal::byClient(0));
    EXPECT_TRUE(CancelRefusal::text(QStringLiteral("880002"), &command).isEmpty());
    EXPECT_TRUE(CancelRefusal::text(QStringLiteral("880002"), nullptr).isEmpty());
    QStringList reported;
    // reportTo returns a callable, run here at once on the command. The first run must leave the
    // list empty; the second, after the result is set, adds its one text.
    CancelRefusal::reportTo(QStringLiteral("880002"), [&](const QString &text) { reported << text; })(&command);
    command.result = LOCTradeCommandResult_SettlementUnconfirmed;
    CancelRefusal::reportTo(QStringLiteral("880002"), [&](const QString &text) { reported << text; })(&command);
    EXPECT_EQ(reported, QStringList{QStringLiteral("用户880002撤单未发出，客户端拒绝：核算单尚未确认")});
}

} // namespace
