/*
 * Maps the broker's one-character codes to the shared values, derives an order's status, sorts
 * across the night session and works out a position's average prices. Conversions with several
 * accepted codes go through oneOf: a listed code keeps its character value, another takes that
 * function's fallback. For a status, statusByCode speaks first and volumes count only when it
 * returns nothing. Both orderTimeLess and sortOrders rest on TimeKey and must keep to the same
 * comparison.
 */
#include "localctp/family/LOCCTPAnswerRules.h"

#include "localctp/localunit/LOCFillArithmetic.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <tuple>
#include <vector>

namespace {

// What timeLess compares, in its order: the number of parts, the parts'
// values (the hour shifted past the night session), then the text.
struct TimeKey
{
    int parts = 0;
    std::vector<int> values;
    QString text;

    explicit TimeKey(const QString &time)
        : text(time.trimmed())
    {
        const QStringList split = text.split(QLatin1Char(':'));
        parts = split.size();
        for (int i = 0; i < split.size(); ++i) {
            int value = split.at(i).toInt();
            // Moves the hours after midnight behind the night session: 21:00:00 gives 21, 02:30:00
            // gives 26 and 09:00:00 gives 33. An empty time is one part of value 24 and sorts
            // before three-part times, as parts are compared first.
            if (i == 0 && value < 20)
                value += 24;
            values.push_back(value);
        }
    }

    bool operator<(const TimeKey &other) const
    {
        if (text == other.text)
            return false;
        return std::tie(parts, values, text) < std::tie(other.parts, other.values, other.text);
    }
};

bool oneOf(char code, const char *kept)
{
    // strchr also finds the terminating null, so without the first test an unset code of 0 would
    // pass as listed.
    return code != 0 && std::strchr(kept, code) != nullptr;
}

} // namespace

LOCTradeDirectionType LOCCTPAnswerRules::direction(char code)
{
    return code == '0' ? LOCTradeDirectionType_Buy : LOCTradeDirectionType_Sell;
}

LOCTradeOffsetType LOCCTPAnswerRules::offset(char code)
{
    return oneOf(code, "012345") ? LOCTradeOffsetType(code) : LOCTradeOffsetType_Unknown;
}

LOCTradeHedgeType LOCCTPAnswerRules::orderHedge(char code)
{
    return oneOf(code, "235") ? LOCTradeHedgeType(code) : LOCTradeHedgeType_Speculation;
}

// Code '5' is not listed here and becomes MarketMaker, while orderHedge and positionHedge keep it
// as it stands.
LOCTradeHedgeType LOCCTPAnswerRules::tradeHedge(char code)
{
    return oneOf(code, "123") ? LOCTradeHedgeType(code) : LOCTradeHedgeType_MarketMaker;
}

// The result is the character's code, not its digit: '1' gives 49.
qint32 LOCCTPAnswerRules::marginHedge(char code)
{
    return oneOf(code, "1235") ? code : 0;
}

qint32 LOCCTPAnswerRules::investorRange(char code)
{
    return oneOf(code, "123") ? code : 0;
}

LOCTradeOrderPriceType LOCCTPAnswerRules::priceType(char code)
{
    return oneOf(code, "13456789ABCDEFG") ? LOCTradeOrderPriceType(code) : LOCTradeOrderPriceType_LimitPrice;
}

qint32 LOCCTPAnswerRules::contingentCondition(char code)
{
    return oneOf(code, "123456789ABCDEFH") ? code : '1';
}

// The submit status is tested first, so '4' with an order status of '5' is Error, not Canceled.
std::optional<LOCTradeOrderStatusType> LOCCTPAnswerRules::statusByCode(char submitStatus, char orderStatus)
{
    if (submitStatus == '4')
        return LOCTradeOrderStatusType_Error;
    if (orderStatus == '5')
        return LOCTradeOrderStatusType_Canceled;
    if (orderStatus == 'c')
        return LOCTradeOrderStatusType_Touched;
    return std::nullopt;
}

LOCTradeOrderStatusType LOCCTPAnswerRules::orderStatus(char submitStatus, char orderStatus, int volumeTotal,
                                                       int volumeTotalOriginal)
{
    if (const std::optional<LOCTradeOrderStatusType> byCode = statusByCode(submitStatus, orderStatus))
        return *byCode;
    // volumeTotal is what is still open: 4 of 10 is PartTraded. Zero has to be tested first, or 0
    // of 10 would pass as PartTraded too.
    if (volumeTotal == 0)
        return LOCTradeOrderStatusType_AllTraded;
    if (volumeTotal != volumeTotalOriginal)
        return LOCTradeOrderStatusType_PartTraded;
    return LOCTradeOrderStatusType_NoTrade;
}

LOCTradeOrderStatusType LOCCTPAnswerRules::returnStatus(char submitStatus, char orderStatus, int traded, int remaining)
{
    // statusByCode never returns NoTrade itself, so NoTrade here marks a return whose codes
    // decided nothing.
    const LOCTradeOrderStatusType byCode =
        statusByCode(submitStatus, orderStatus).value_or(LOCTradeOrderStatusType_NoTrade);
    return LOCFillArithmetic::returnStatus(byCode, traded, remaining);
}

LOCTradeHedgeType LOCCTPAnswerRules::positionHedge(char code)
{
    return oneOf(code, "1235") ? LOCTradeHedgeType(code) : LOCTradeHedgeType_Speculation;
}

QString LOCCTPAnswerRules::exchangeCode(const QString &exchangeId)
{
    static const char *const exchanges[] = {"SHFE", "DCE", "CZCE", "CFFEX", "INE"};
    const QString upper = exchangeId.toUpper();
    for (int i = 0; i < 5; ++i) {
        // The index becomes the character's code, so the array's order is part of the result. SHFE
        // gives one null character, which is not an empty text.
        if (upper == QLatin1String(exchanges[i]))
            return QString(QChar(i));
    }
    return QString(QChar(1));
}

qint32 LOCCTPAnswerRules::orderRefNumber(const QString &orderRef)
{
    bool ok = false;
    const int value = orderRef.toInt(&ok, 10);
    return ok ? value : 0;
}

bool LOCCTPAnswerRules::orderTimeLess(const LOCOrderModel &a, const LOCOrderModel &b)
{
    const QString dateA = a.insertDate.trimmed();
    const QString dateB = b.insertDate.trimmed();
    // Dates compare as text, which follows the calendar only for year-first dates of fixed width;
    // an empty date comes first.
    if (dateA != dateB)
        return dateA < dateB;
    return timeLess(a.insertTime, b.insertTime);
}

bool LOCCTPAnswerRules::timeLess(const QString &a, const QString &b)
{
    // Every part is compared, so the order is strict also for times of other
    // lengths; equal values of different spellings ("9" and "09") fall back
    // to the text, so no two distinct times compare equal both ways.
    return TimeKey(a) < TimeKey(b);
}

void LOCCTPAnswerRules::sortOrders(QList<LOCOrderModel> &orders)
{
    std::vector<std::pair<QString, TimeKey>> keys;
    keys.reserve(orders.size());
    for (const LOCOrderModel &order : orders)
        keys.emplace_back(order.insertDate.trimmed(), TimeKey(order.insertTime));
    std::vector<int> index(orders.size());
    std::iota(index.begin(), index.end(), 0);
    // Sorts indexes instead of orders, so each index keeps naming the same key and order.
    // std::sort is not stable: orders of equal date and time may change places.
    std::sort(index.begin(), index.end(), [&](int a, int b) {
        if (keys[a].first != keys[b].first)
            return keys[a].first < keys[b].first;
        return keys[a].second < keys[b].second;
    });
    QList<LOCOrderModel> sorted;
    sorted.reserve(orders.size());
    for (int i : index)
        sorted.append(orders.at(i));
    orders = sorted;
}

bool LOCCTPAnswerRules::isAccountFunds(const QString &currencyId, const QString &accountCurrency)
{
    const QString currency = currencyId.trimmed();
    return currency.isEmpty() || currency.compare(accountCurrency, Qt::CaseInsensitive) == 0;
}

std::optional<double> LOCCTPAnswerRules::riskRatio(double currMargin, double dynamicEquity)
{
    if (dynamicEquity == 0.0)
        return std::nullopt;
    return currMargin / dynamicEquity;
}

void LOCCTPAnswerRules::applyAverages(const PositionSums &sums, int multiple, LOCInvestorPositionModel &position)
{
    const int total = sums.position;
    const int today = sums.todayPosition;
    const int yesterday = total - today;
    const double cost = sums.positionCost;
    const double m = multiple;
    // An instrument without a multiple has no averages rather than infinite
    // ones.
    if (multiple == 0 || total <= 0) {
        position.openAveragePrice = 0.0;
        position.todayAveragePrice = 0.0;
        position.yesterdayAveragePrice = 0.0;
        return;
    }
    // The product is taken in 64 bits, as a multiple of 10000 with 300000 lots is past the int
    // range.
    position.openAveragePrice = sums.openCost / static_cast<double>(static_cast<qint64>(multiple) * total);
    double todayAverage = 0.0;
    double yesterdayAverage = 0.0;
    if (today > 0 && yesterday == 0) {
        todayAverage = cost / today / m;
    } else if (today == 0 && yesterday > 0) {
        yesterdayAverage = cost / yesterday / m;
    } else if (today > 0 && yesterday > 0) {
        if (sums.preSettlementPrice) {
            const double s = *sums.preSettlementPrice;
            // Yesterday's lots are costed at the pre-settlement price and the rest of the cost is
            // today's. With multiple 10, 2 lots today, 3 from yesterday, s 100 and a cost of 5060,
            // yesterday takes 3000 and today averages 2060 / 2 / 10 = 103.
            todayAverage = (cost - yesterday * s * m) / today / m;
            yesterdayAverage = s;
        } else {
            // Without that price the cost cannot be split, so both get the overall average: 5060 /
            // 5 / 10 = 101.2 for the same lots.
            todayAverage = cost / total / m;
            yesterdayAverage = cost / total / m;
        }
    }
    position.todayAveragePrice = todayAverage;
    position.yesterdayAveragePrice = yesterdayAverage;
}
