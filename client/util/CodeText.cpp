/*
 * Turns result, connection, order, offset and hedge codes into translatable display texts, formats
 * and rounds prices, and splits the identifier of a combination into its two legs. The functions
 * keep no state and can be called in any order. A code outside the known values still gets a text,
 * so callers need no check of their own.
 */
#include "util/CodeText.h"

#include "model/PriceText.h"

#include <QCoreApplication>


namespace {

// Lends the free functions below a tr() with the fixed translation context "CodeText"; it is never
// instantiated.
class CodeText
{
    Q_DECLARE_TR_FUNCTIONS(CodeText)
};

// The refusals the client makes itself before a request reaches a server.
constexpr int kAccountLinkDown = -999;
constexpr int kAccountUnknown = -1000;
constexpr int kUnknownError = -9999;

} // namespace

// Apart from 0, only the client's own codes have a text; any other number is shown as it is, so 7
// ends in ":7".
QString resultCodeText(int code)
{
    switch (code) {
    case 0:
        return CodeText::tr("成功");
    case kAccountLinkDown:
        return CodeText::tr("账户连接状态错误");
    case kAccountUnknown:
        return CodeText::tr("未能找到该账户");
    case kUnknownError:
        return CodeText::tr("发生了未知错误");
    default:
        return CodeText::tr("无法识别的错误代码:%1").arg(code);
    }
}

// Success is not counted here. A new client-side code has to be added both to this test and to the
// switch in resultCodeText.
bool isClientResultCode(int code)
{
    return code == kAccountLinkDown || code == kAccountUnknown || code == kUnknownError;
}

QString connectionStateText(TraderStatus status)
{
    // With no default label, compilers can warn when an enumerator is added but not handled;
    // values outside the enumeration fall through to the return below.
    switch (status) {
    case TraderStatus_NotConnected:
        return CodeText::tr("未连接");
    case TraderStatus_Connecting:
        return CodeText::tr("正在连接");
    case TraderStatus_LoggingIn:
        return CodeText::tr("正在登录");
    case TraderStatus_Confirming:
        return CodeText::tr("正在确认");
    case TraderStatus_LoginFailed:
        return CodeText::tr("登录失败");
    case TraderStatus_Normal:
        return CodeText::tr("正常");
    case TraderStatus_ConfirmFailed:
        return CodeText::tr("确认失败");
    case TraderStatus_Disconnecting:
        return CodeText::tr("正在断开");
    case TraderStatus_Disconnected:
        return CodeText::tr("已断开");
    case TraderStatus_ConnectError:
        return CodeText::tr("连接错误");
    }
    return CodeText::tr("无效状态");
}

QString orderStatusText(LOCTradeOrderStatusType status)
{
    switch (status) {
    case LOCTradeOrderStatusType_NoTrade:
        return CodeText::tr("未成交");
    case LOCTradeOrderStatusType_PartTraded:
        return CodeText::tr("部分成交");
    case LOCTradeOrderStatusType_AllTraded:
        return CodeText::tr("已成交");
    case LOCTradeOrderStatusType_Canceled:
        return CodeText::tr("已撤单");
    case LOCTradeOrderStatusType_Error:
        return CodeText::tr("错误");
    case LOCTradeOrderStatusType_Touched:
        return CodeText::tr("已触发");
    }
    // The cast makes arg() print the code as a number.
    return CodeText::tr("无法识别的下单状态代码:%1").arg(static_cast<qint32>(status));
}

QString offsetFlagText(LOCTradeOffsetType offset)
{
    switch (offset) {
    case LOCTradeOffsetType_Open:
        return CodeText::tr("开仓");
    case LOCTradeOffsetType_Close:
        return CodeText::tr("平仓");
    case LOCTradeOffsetType_CloseToday:
        return CodeText::tr("平今");
    case LOCTradeOffsetType_CloseYesterday:
        return CodeText::tr("平昨");
    default:
        return CodeText::tr("无法识别的开平代码:%1").arg(static_cast<qint32>(offset));
    }
}

QString hedgeFlagText(LOCTradeHedgeType hedge)
{
    switch (hedge) {
    case LOCTradeHedgeType_Speculation:
        return CodeText::tr("投机");
    case LOCTradeHedgeType_Arbitrage:
        return CodeText::tr("套利");
    case LOCTradeHedgeType_Hedge:
        return CodeText::tr("保值");
    case LOCTradeHedgeType_MarketMaker:
        return CodeText::tr("做市商");
    }
    return CodeText::tr("无法识别的投保代码:%1").arg(static_cast<qint32>(hedge));
}

// Rounds by way of the decimal text, so the result is the double nearest to what PriceText::fixed
// prints and agrees with the displayed price: 3.14159 with 2 decimals becomes 3.14.
double roundToDecimals(double value, int decimals)
{
    return PriceText::fixed(value, decimals).toDouble();
}

QString formatPriceText(double price, int decimals, bool sentinelOnly)
{
    // With sentinelOnly just the upper bound counts, so zero and negative prices are shown.
    // Otherwise 0, -5 and anything else below 0.0001 become "-". NaN fails the comparisons in both
    // modes and becomes "-" too.
    const bool present = sentinelOnly ? price < 99999999.0 : (price >= 0.0001 && price < 1e8);
    if (!present)
        return QStringLiteral("-");
    return PriceText::fixed(price, decimals);
}

QPair<QString, QString> splitCombinationLegs(const QString &instrumentId)
{
    const int blank = instrumentId.indexOf(QLatin1Char(' '));
    // Refuses an identifier without a blank (-1) and one that starts with a blank (0), as neither
    // has a prefix before the legs.
    if (blank <= 0)
        return {};
    // "SP a2401&a2405" gives "a2401" and "a2405". One leg or three yield a pair of empty strings,
    // the same as an ordinary instrument.
    const QStringList legs = instrumentId.mid(blank + 1).split(QLatin1Char('&'));
    if (legs.size() != 2)
        return {};
    return {legs.at(0), legs.at(1)};
}
