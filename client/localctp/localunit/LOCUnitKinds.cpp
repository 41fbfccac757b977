/*
 * Answers the per-kind questions of a trading unit from one constant table indexed by the adapter
 * kind. A server category is first turned into a kind by exact match; the lookups then pass that
 * kind through known() before indexing, so an unknown one yields 0, false or the text of row 0.
 * The settlement and login-text functions are pure decisions over their arguments. No state
 * changes between calls, so their order is free.
 */
#include "localctp/localunit/LOCUnitKinds.h"

#include "localctp/localunit/LOCCTPObjectType.h"
#include "model/LOCLoginAccountInfo.h"

#include <QList>
#include <QPair>

namespace {

// The rows of kKinds fill these fields by position: swapping the two interval fields here without
// swapping the columns still compiles and exchanges their values.
struct KindInfo
{
    int loginWaitMs;
    int orderInsertIntervalMs;
    int queryIntervalMs;
    bool needsAppIdAndAuthCode;
    const char *checkFailedText;
};

// Index = kind; kind 0 has no entry of its own.
const KindInfo kKinds[] = {
    {0, 0, 0, false, "CTP Object类型未定，无法检查"},
    {60000, 50, 100, false, "Velkranto数据检查错误"},
    {60000, 300, 1200, true, "券商数据检查错误"},
    {60000, 300, 1200, true, "融航数据检查错误"},
    {60000, 300, 1200, false, "杰宜斯数据检查错误"},
    {60000, 300, 300, false, "创易达数据检查错误"},
    {60000, 200, 400, true, "文华数据检查错误"},
    {15000, 50, 100, false, "Velkranto外盘数据检查错误"},
};

} // namespace

int LOCUnitKinds::kindOfServerCategory(const QString &serverCategory)
{
    static const QList<QPair<QString, int>> categories = {
        {"VKT", LOCCTPObjectType_Kiv},       {"VKTSIM", LOCCTPObjectType_Kiv},
        {"QS", LOCCTPObjectType_QuanShang},  {"RH", LOCCTPObjectType_RongHang},
        {"JYS", LOCCTPObjectType_JieYiSi},   {"CYD", LOCCTPObjectType_CYD},
        {"WH", LOCCTPObjectType_WenHua},     {"VKTOUT", LOCCTPObjectType_KivOuter},
    };
    // The whole string must match, case included: "VKTSIM" is found by its own entry, not through
    // "VKT", and "vkt" ends as None.
    for (const auto &entry : categories) {
        if (entry.first == serverCategory)
            return entry.second;
    }
    return LOCCTPObjectType_None;
}

bool LOCUnitKinds::known(int kind)
{
    // Bounds each index into kKinds, so a kind added after LOCCTPObjectType_KivOuter needs both
    // its row and a new upper limit here.
    return kind >= 1 && kind <= LOCCTPObjectType_KivOuter;
}

int LOCUnitKinds::loginWaitMsOf(int kind)
{
    return known(kind) ? kKinds[kind].loginWaitMs : 0;
}

int LOCUnitKinds::orderInsertIntervalOf(int kind)
{
    return known(kind) ? kKinds[kind].orderInsertIntervalMs : 0;
}

int LOCUnitKinds::queryIntervalOf(int kind)
{
    return known(kind) ? kKinds[kind].queryIntervalMs : 0;
}

bool LOCUnitKinds::needsAppIdAndAuthCode(int kind)
{
    return known(kind) && kKinds[kind].needsAppIdAndAuthCode;
}

const char *LOCUnitKinds::checkFailedText(int kind)
{
    // Kind -1 reads row 0, so the result is never null.
    return kKinds[known(kind) ? kind : 0].checkFailedText;
}

bool LOCUnitKinds::settlementConfirmRequiredFor(int kind, const LOCSettlementInfoConfirm &confirm,
                                                const QString &settlementContent, int tradingDay)
{
    if (kind == LOCCTPObjectType_Kiv || kind == LOCCTPObjectType_KivOuter)
        return true;
    // Tested before the content: with no confirmation date, even an empty statement has to be
    // confirmed. With a date of 20240503 and a day of 20240506, a statement with content needs
    // confirming again.
    if (confirm.confirmDate.isEmpty())
        return true;
    if (settlementContent.isEmpty())
        return false;
    // Without the account's day no confirmation is known to be today's: an
    // order the broker would refuse is not sent.
    if (tradingDay <= 0)
        return true;
    // An unreadable confirmation date reads 0.
    return confirm.confirmDate.toLongLong() < tradingDay;
}

// Kind and content play no part here, so this is not the plain opposite of
// settlementConfirmRequiredFor.
bool LOCUnitKinds::confirmedFor(const LOCSettlementInfoConfirm &confirm, int tradingDay)
{
    // An unreadable date reads 0, as does an unknown day: neither confirms.
    return tradingDay > 0 && confirm.confirmDate.toLongLong() >= tradingDay;
}

QString LOCUnitKinds::loginFailureText(int loginResult)
{
    switch (loginResult) {
    case 2:
        return QString("登陆失败：连接服务器失败");
    case 3:
        return QString("登陆失败：认证失败");
    case 4:
        return QString("登陆失败：不合法的登录");
    case LOCLoginAccountInfo::SettlementFailed:
        return QString("登陆失败：核算单确认失败");
    // Results sharing a text can be told apart only by their code.
    case 6:
    case 7:
    case 8:
    case 9:
    case LOCLoginAccountInfo::AccountDataFailed:
        return QString("登陆失败：账户数据获取失败");
    case 10:
        return QString("登陆失败：用户要求退出");
    default:
        return QString("登陆失败：未知");
    }
}
