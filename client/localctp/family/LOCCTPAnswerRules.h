#pragma once

#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/LOCTradeOrderStatusType.h"

#include <QList>
#include <QString>

#include <optional>

// The vendor-neutral rules by which the family's Spi turns broker answers
// into shared records: the one-character code conversions, the order status,
// the two sort orders of the night session, the exchange code of a fill, the
// funds risk ratio and the averages of a merged position. Pure functions; any
// thread.
class LOCCTPAnswerRules
{
public:
    static LOCTradeDirectionType direction(char code);
    static LOCTradeOffsetType offset(char code);
    static LOCTradeHedgeType orderHedge(char code);
    static LOCTradeHedgeType tradeHedge(char code);
    // The margin rate's hedge and both rates' investor range: 0 when unknown.
    static qint32 marginHedge(char code);
    static qint32 investorRange(char code);
    static LOCTradeOrderPriceType priceType(char code);
    static qint32 contingentCondition(char code);
    // The status the broker's codes alone decide: refused, cancelled,
    // touched; none when the volumes decide.
    static std::optional<LOCTradeOrderStatusType> statusByCode(char submitStatus, char orderStatus);
    static LOCTradeOrderStatusType orderStatus(char submitStatus, char orderStatus, int volumeTotal,
                                               int volumeTotalOriginal);
    // The status an order return tells: by its codes, otherwise by its
    // traded and remaining volumes.
    static LOCTradeOrderStatusType returnStatus(char submitStatus, char orderStatus, int traded, int remaining);
    // The position's hedge from its group's first record.
    static LOCTradeHedgeType positionHedge(char code);
    // The character whose code (0 SHFE ... 4 INE, 1 otherwise) names the
    // exchange.
    static QString exchangeCode(const QString &exchangeId);
    // "000123" is 123; text that is not a decimal integer is 0.
    static qint32 orderRefNumber(const QString &orderRef);

    // Orders by trimmed insert date, then by insert time with the night
    // session (20:00 on) before the day of the same date.
    static bool orderTimeLess(const LOCOrderModel &a, const LOCOrderModel &b);
    // The time rule alone; the fills' sort order.
    static bool timeLess(const QString &a, const QString &b);
    // Sorts orders as orderTimeLess orders them, reading each order's date
    // and time once instead of at every comparison.
    static void sortOrders(QList<LOCOrderModel> &orders);

    // Whether a funds record of that currency is the account's own funds, at
    // a broker that keeps the account in accountCurrency: a broker lists a
    // record for each currency the account holds, and one that names no
    // currency lists the account's own alone. Every funds answer, of the
    // login and of the running account, takes that record only, in whatever
    // order the records come.
    static bool isAccountFunds(const QString &currencyId, const QString &accountCurrency);

    // margin / equity; none for an equity of 0, which has no ratio.
    static std::optional<double> riskRatio(double currMargin, double dynamicEquity);

    // Sums of one instrument's and direction's records.
    struct PositionSums
    {
        int position = 0;
        int todayPosition = 0;
        double positionCost = 0.0;
        double openCost = 0.0;
        // PreSettlementPrice of the answer's first record of the instrument
        // that holds yesterday's volume, if there is one.
        std::optional<double> preSettlementPrice;
    };
    // Sets openAveragePrice, todayAveragePrice and yesterdayAveragePrice of
    // position from the sums and the volume multiple.
    static void applyAverages(const PositionSums &sums, int multiple, LOCInvestorPositionModel &position);
};
