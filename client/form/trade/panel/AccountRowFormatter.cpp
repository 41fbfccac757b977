#include "form/trade/panel/AccountRowFormatter.h"

#include "form/trade/panel/TradePanelTable.h"
#include "util/CodeText.h"
#include "util/MoneyText.h"

#include <algorithm>

QStringList AccountRowFormatter::headerLabels()
{
    return {" ",          tr("账号"),     tr("名称"),     " ",            tr("状态"),     tr("分析报告"), tr("静态权益"),
            tr("动态权益"), tr("期权市值"), tr("盯市浮盈"), tr("保证金"),   tr("盯市平盈"), tr("手续费"),   tr("可用资金"),
            tr("下单冻结"), tr("风险率"),   tr("报单笔数"), tr("成交笔数"), tr("撤单笔数")};
}

QVector<int> AccountRowFormatter::baseWidths()
{
    return {50, 130, 130, 60, 90, 90, 120, 120, 100, 100, 90, 90, 80, 120, 90, 70, 110, 110, 110};
}

QVector<int> AccountRowFormatter::dropRanks()
{
    // The account, its state, the ratio, the dynamic equity and the
    // available funds always stay.
    return {0, 0, 8, 0, 0, 16, 10, 0, 15, 2, 3, 5, 9, 0, 11, 4, 12, 13, 7};
}

AccountRowFormatter::Cell AccountRowFormatter::cell(const TraderData &account, int column, const QString &stateText,
                                                    bool ratioApplied)
{
    const LOCTradingAccountModel &funds = account.tradingAccount;
    switch (column) {
    case 1: return {account.account.accountName};
    case 2: return {account.account.investorName};
    case Column_Ratio: return ratioCell(account.account.ratio, ratioApplied);
    case Column_State: return stateCell(account, stateText);
    case 6: return {MoneyText::amount(funds.staticEquity)};
    case 7: return {MoneyText::amount(funds.dynamicEquity)};
    case 8: return {MoneyText::amount(funds.optionMarketValue)};
    case 9: return profitCell(funds.positionProfit);
    case 10: return {MoneyText::amount(funds.currMargin)};
    case 11: return profitCell(funds.closeProfit);
    case 12: return {MoneyText::amount(funds.commission)};
    case 13: return {MoneyText::amount(funds.available)};
    case 14: return {MoneyText::amount(funds.frozenCommission + funds.frozenCash + funds.frozenMargin)};
    case 15: {
        const double x = funds.riskRatio * 100;
        return {(x >= 0.0001 && x < 100000000 ? QString::asprintf("%.2f", x) : QStringLiteral("-")) + "%"};
    }
    case 16: return {QString::number(account.orders.size())};
    case 17: return {QString::number(account.trades.size())};
    case 18: {
        const auto canceled = std::count_if(account.orders.begin(), account.orders.end(), [](const LOCOrderModel &o) {
            return o.status == LOCTradeOrderStatusType_Canceled;
        });
        return {QString::number(canceled)};
    }
    default: return {};
    }
}

AccountRowFormatter::Cell AccountRowFormatter::stateCell(const TraderData &account, const QString &stateText)
{
    if (account.status == TraderStatus_Normal && account.settlementUnconfirmed)
        return {tr("待确认核算"), TradePanelTable::red, account.notCurrentText()};
    if (account.status == TraderStatus_Normal && !account.notCurrentText().isEmpty()) {
        // Figures the broker answered for another day: the trader must not
        // take them for the account's.
        return {account.fundsNotCurrentSince.isValid() ? tr("资金非最新") : tr("持仓非最新"), TradePanelTable::red,
                account.notCurrentText()};
    }
    // A refused login reads as the broker's words, not as the disconnected
    // state that follows it.
    const bool refusal = stateText != connectionStateText(account.status);
    return {stateText, account.status == TraderStatus_Normal ? TradePanelTable::green : TradePanelTable::red,
            refusal ? stateText : account.notCurrentText()};
}

AccountRowFormatter::Cell AccountRowFormatter::ratioCell(double ratio, bool applied)
{
    // With ratio ordering off the stored ratio still shows, struck out: a
    // column of 1s hid that the ratios were kept and not applied, and an
    // edited ratio seemed not to be taken.
    if (applied)
        return {QString::number(ratio, 'g', 6)};
    return {QString::number(ratio, 'g', 6), TradePanelTable::grey,
            tr("倍率下单未开启（表头“倍率”未勾选），各账户均按1倍下单"), true};
}

AccountRowFormatter::Cell AccountRowFormatter::profitCell(double figure)
{
    const double value = MoneyText::toCent(figure);
    if (value >= 1e8)
        return {QStringLiteral("-"), TradePanelTable::grey};
    return {MoneyText::amount(value),
            value == 0.0 ? TradePanelTable::grey : value > 0 ? TradePanelTable::red : TradePanelTable::green};
}
