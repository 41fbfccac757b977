/*
 * Checks how position rows become close orders and refusals, for a percentage close and for a
 * clear of everything, and when a clear has to wait before it plans. Small helpers build the row,
 * the quote and the account state; a lookup hands the planner the state for a trade id, with
 * nullopt for an account it cannot find. The returned steps are compared as ordered strings, so
 * the order of refusals and closes counts as much as their content. The wait is tested apart, from
 * one order, its cancel's outcome and a list of fills.
 */
#include "form/trade/panel/PositionClosePlanner.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

// One account's share of a row. The lots in today are part of position, not added to it, so today
// must not exceed position.
struct AccountSpec {
    QString tradeId;
    QString name;
    int position;
    int today;
    LOCTradeHedgeType hedge;
};

// Builds a table row from its accounts. Lots not opened today are derived, so 5 held with 3 of
// today gives 2 older ones, and the row's own position is the sum over the accounts, as in a
// merged row.
PositionTableData row(const QString &instrument, const QString &exchange, LOCTradeDirectionType direction,
                      const QList<AccountSpec> &accounts)
{
    PositionTableData data;
    data.position.instrumentId = instrument;
    data.position.direction = direction;
    data.product.productID = instrument.left(2);
    data.product.exchange = exchange;
    for (const AccountSpec &a : accounts) {
        data.accounts.append({a.tradeId, a.name, a.position, a.position - a.today, a.today, a.hedge});
        data.position.position += a.position;
    }
    return data;
}

// Without limits both stay at absentPrice, and the planner then sends the close without a range
// check; the case that tests the limits passes both.
InstrumentQuoteModel quote(float bid, float ask, float lower = InstrumentQuoteModel::absentPrice,
                           float upper = InstrumentQuoteModel::absentPrice)
{
    InstrumentQuoteModel q;
    q.instrumentID = "x";
    q.bidPrice1 = bid;
    q.askPrice1 = ask;
    q.lowerLimitPrice = lower;
    q.upperLimitPrice = upper;
    return q;
}

// An account that can trade. Only today's closable lots are set here; closable() adds the older
// ones where a case depends on them.
PositionClosePlanner::AccountState normal(int longToday, int shortToday)
{
    PositionClosePlanner::AccountState state;
    state.status = TraderStatus_Normal;
    TraderDataManagerTypes::AccountPositionDataDetail detail;
    detail.longTodayVolume = longToday;
    detail.shortTodayVolume = shortToday;
    state.closable = detail;
    return state;
}

// "kind offset direction volume hedge" per order, the text per refusal.
QStringList describe(const QList<PositionCloseStep> &steps)
{
    // The first part is the account's trade id. "1 31 3 h1 @3900 k0t" reads: account 1, offset 3,
    // direction 1 (sell), 3 lots, hedge flag 1, price 3900, sequence 0, marked as a close of
    // today's lots.
    QStringList out;
    for (const PositionCloseStep &s : steps) {
        // A refusal carries no order to format, so its text alone stands for it.
        if (s.kind == PositionCloseStep::Refusal) {
            out.append(s.text);
            continue;
        }
        out.append(QString("%1 %2%3 %4 h%5 @%6 k%7%8")
                       .arg(s.tradeId)
                       .arg(QChar(s.offset))
                       .arg(QChar(s.direction))
                       .arg(s.volume)
                       .arg(QChar(s.hedge))
                       .arg(s.price)
                       .arg(s.sequence)
                       .arg(s.closeToday ? "t" : ""));
    }
    return out;
}

TEST(PositionClosePlannerTest, CloseVolumeRoundsAFractionOfTwoHundredthsUp)
{
    // A share is rounded up once its fraction reaches 0.02: 4 lots at 33% are 1.32 and give 2, and
    // 2 lots at 1% are 0.02 and give 1. A fraction of 0.01 is dropped, so 1 lot at 1% gives 0,
    // while 100 lots at 33% are exactly 33.
    struct Case {
        int held, percent, expected;
    } cases[] = {{1, 33, 1}, {2, 33, 1}, {3, 33, 1}, {4, 33, 2}, {10, 33, 4}, {100, 33, 33}, {3, 50, 2},
                 {7, 100, 7}, {1, 1, 0}, {2, 1, 1}, {0, 100, 0}, {5, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(PositionClosePlanner::closeVolume(c.held, c.percent), c.expected) << c.held << " " << c.percent;
}

TEST(PositionClosePlannerTest, PlansOrdersAndRefusalsPerAccount)
{
    QMap<QString, std::optional<PositionClosePlanner::AccountState>> states;
    // The 3 long lots of today match the SHFE case, which closes them apart from the 2 older ones.
    states["1"] = normal(3, 0);
    states["2"] = normal(0, 0);
    PositionClosePlanner::AccountState offline;
    offline.status = TraderStatus_Disconnected;
    states["3"] = offline;
    PositionClosePlanner::AccountState unconfirmed = normal(0, 0);
    unconfirmed.settlementUnconfirmed = true;
    states["4"] = unconfirmed;
    // An id that is not in the map, "9" in the merged case, yields an empty optional, which the
    // planner answers with a refusal naming the account.
    const auto lookup = [&](const QString &id) { return states.value(id); };
    const auto L = LOCTradeDirectionType_Buy;
    const auto S = LOCTradeDirectionType_Sell;
    const auto spec = LOCTradeHedgeType_Speculation;
    // A long is sold at the bid and a short bought at the ask. SHFE splits 5 lots into 3 of today
    // and 2 older, while DCE sends one close of 5. A price that is absent or outside the limits
    // refuses the whole row once, but an account that cannot trade is refused alone and the others
    // go on. The sequence is the account's place in the row, refused ones included: in the merged
    // case the fourth account's close has k3.
    struct Case {
        const char *name;
        PositionTableData row;
        int percent;
        InstrumentQuoteModel quote;
        QStringList expected;
    } cases[] = {
        {"SHFE long, today first", row("rb2405", "SHFE", L, {{"1", "a1", 5, 3, spec}}), 100, quote(3900, 3901),
         {"账号a1开始平今仓。rb2405 卖 平今 3900 3", "1 31 3 h1 @3900 k0t", "账号a1开始平仓单。rb2405 卖 平仓 3900 2",
          "1 11 2 h1 @3900 k0"}},
        {"other exchange, one close", row("m2405", "DCE", L, {{"1", "a1", 5, 3, spec}}), 100, quote(3000, 3001),
         {"账号a1开始平仓单。m2405 卖 平仓 3000 5", "1 11 5 h1 @3000 k0"}},
        {"INE short, nothing today", row("sc2405", "INE", S, {{"2", "a2", 4, 0, spec}}), 50, quote(500, 501),
         {"账号a2开始平仓单。sc2405 买 平仓 501 2", "2 10 2 h1 @501 k0"}},
        {"hedge flag kept", row("m2405", "DCE", S, {{"2", "a2", 2, 0, LOCTradeHedgeType_Hedge}}), 100,
         quote(3000, 3001), {"账号a2开始平仓单。m2405 买 平仓 3001 2", "2 10 2 h3 @3001 k0"}},
        {"absent bid", row("m2405", "DCE", L, {{"1", "a1", 2, 0, spec}}), 100,
         quote(InstrumentQuoteModel::absentPrice, 3001), {"合约m2405没有有效的平仓价格，无法平仓"}},
        {"bid above the upper limit", row("m2405", "DCE", L, {{"1", "a1", 2, 0, spec}}), 100,
         quote(3200, 3201, 2800, 3100), {"合约m2405的平仓价格3200超出涨跌停价格[2800, 3100]，无法平仓"}},
        {"merged row, one offline, one unconfirmed, one unknown",
         row("m2405", "DCE", L,
             {{"3", "a3", 1, 0, spec}, {"4", "a4", 1, 0, spec}, {"9", "a9", 1, 0, spec}, {"1", "a1", 4, 0, spec}}),
         50, quote(3000, 3001),
         {"账户a3当前状态为已断开，无法下单", "账户a4还未确认核算单，无法下单", "账户a9无法确定登录类型，无法下单",
          "账号a1开始平仓单。m2405 卖 平仓 3000 2", "1 11 2 h1 @3000 k3"}},
        {"small percentage, nothing to send", row("m2405", "DCE", L, {{"1", "a1", 1, 0, spec}}), 1,
         quote(3000, 3001), {}},
    };
    for (const Case &c : cases) {
        QStringList got;
        for (const PositionCloseStep &s : PositionClosePlanner::plan(c.row, c.percent, c.quote, lookup)) {
            // Only an order's log text is added here; describe() already returns a refusal's text,
            // which would otherwise appear twice.
            if (s.kind == PositionCloseStep::Order)
                got.append(s.text);
            got.append(describe({s}));
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

PositionClosePlanner::AccountState closable(int longToday, int longYesterday, int shortToday, int shortYesterday)
{
    PositionClosePlanner::AccountState state = normal(longToday, shortToday);
    // Needs the detail that normal() has put into the optional; dereferencing an empty one is
    // undefined.
    state.closable->longYesterdayVolume = longYesterday;
    state.closable->shortYesterdayVolume = shortYesterday;
    return state;
}

// The clear-all closes all an account holds but never more than it can close
// now: lots its working closes hold (a refused cancel) are named and left
// out, today's and older lots apart on SHFE and INE, one close elsewhere;
// two hedge flags of one account share its closable lots.
TEST(PositionClosePlannerTest, ClearClosesWhatTheAccountCanCloseNow)
{
    const auto L = LOCTradeDirectionType_Buy;
    const auto S = LOCTradeDirectionType_Sell;
    const auto spec = LOCTradeHedgeType_Speculation;
    const auto hedge = LOCTradeHedgeType_Hedge;
    // The shortage is the row's lots less the closable ones, and its notice comes before the
    // orders: 5 held and 2 + 1 closable name 2 lots and close 2 and 1. The INE row says 4 older
    // lots, yet the split follows the account's 1 and 3. With two hedge flags and 3 closable lots,
    // the first entry takes 2, so the second gets 1 and names 1.
    struct Case {
        const char *name;
        PositionTableData row;
        PositionClosePlanner::AccountState state;
        QStringList expected;
    } cases[] = {
        {"SHFE, everything free", row("rb2405", "SHFE", L, {{"1", "a1", 5, 2, spec}}), closable(2, 3, 0, 0),
         {"1 31 2 h1 @3900 k0t", "1 11 3 h1 @3900 k0"}},
        {"SHFE, a working close holds two of yesterday's", row("rb2405", "SHFE", L, {{"1", "a1", 5, 2, spec}}),
         closable(2, 1, 0, 0),
         {"账户a1合约rb2405有2手仍在平仓挂单中，未再平仓", "1 31 2 h1 @3900 k0t", "1 11 1 h1 @3900 k0"}},
        {"INE short, the row older than the books", row("sc2405", "INE", S, {{"1", "a1", 4, 0, spec}}),
         closable(0, 0, 1, 3), {"1 30 1 h1 @3901 k0t", "1 10 3 h1 @3901 k0"}},
        {"DCE, everything free", row("m2405", "DCE", L, {{"1", "a1", 5, 3, spec}}), closable(3, 2, 0, 0),
         {"1 11 5 h1 @3900 k0"}},
        {"CZCE, a working close holds one", row("SR405", "CZCE", L, {{"1", "a1", 5, 3, spec}}), closable(3, 1, 0, 0),
         {"账户a1合约SR405有1手仍在平仓挂单中，未再平仓", "1 11 4 h1 @3900 k0"}},
        {"CFFEX, nothing free", row("IF2402", "CFFEX", S, {{"1", "a1", 2, 0, spec}}), closable(0, 0, 0, 0),
         {"账户a1合约IF2402有2手仍在平仓挂单中，未再平仓"}},
        {"two hedge flags share the lots", row("m2405", "DCE", L, {{"1", "a1", 2, 0, spec}, {"1", "a1", 2, 0, hedge}}),
         closable(0, 3, 0, 0), {"1 11 2 h1 @3900 k0", "账户a1合约m2405有1手仍在平仓挂单中，未再平仓", "1 11 1 h3 @3900 k1"}},
    };
    for (const Case &c : cases) {
        // Both entries of the two-flag case get this same state, so only the planner's own count
        // keeps the second from closing the first one's lots again.
        const auto lookup = [&](const QString &) { return std::optional<PositionClosePlanner::AccountState>(c.state); };
        EXPECT_EQ(describe(PositionClosePlanner::clearPlan(c.row, quote(3900, 3901), lookup)), c.expected) << c.name;
    }
    // A row whose lots are all gone plans nothing, even without a price.
    const auto lookup = [](const QString &) { return std::optional<PositionClosePlanner::AccountState>(normal(0, 0)); };
    // The absent bid is the price a long close would need, so a price check made before the lots
    // are counted would return a refusal here.
    EXPECT_TRUE(PositionClosePlanner::clearPlan(row("m2405", "DCE", L, {{"1", "a1", 0, 0, spec}}),
                                                quote(InstrumentQuoteModel::absentPrice, 3901), lookup)
                    .isEmpty());
}

// A percentage close confirmed on the books of one moment goes out on the
// books once the trader said yes: the lots held then, never more than each
// account position was confirmed with, none for one the question did not
// list.
TEST(PositionClosePlannerTest, ConfirmedCloseTakesTheLotsHeldNowUpToTheConfirmed)
{
    const auto L = LOCTradeDirectionType_Buy;
    const auto spec = LOCTradeHedgeType_Speculation;
    const auto hedge = LOCTradeHedgeType_Hedge;
    const PositionTableData asked = row("m2405", "DCE", L, {{"1", "a1", 4, 0, spec}, {"2", "a2", 3, 0, spec}});
    // At 50% the 4 lots give 2 and the 3 lots give 1.5, rounded up to 2. The key is account and
    // hedge flag together, so the same account's lots under another flag count as not confirmed.
    const PositionClosePlanner::Confirmed confirmed = PositionClosePlanner::confirmed(asked, 50);
    EXPECT_EQ(confirmed, (PositionClosePlanner::Confirmed{{{"1", int(spec)}, 2}, {{"2", int(spec)}, 2}}));
    // With 2 lots confirmed for a1, 1 lot left closes 1, and 10 lots held still close 2. The hedge
    // entry in the last case has no confirmed key and gets no order.
    struct Case {
        const char *name;
        PositionTableData now;
        QStringList expected;
    } cases[] = {
        {"unchanged", asked, {"1 11 2 h1 @3900 k0", "2 11 2 h1 @3900 k1"}},
        {"a fill closed lots meanwhile", row("m2405", "DCE", L, {{"1", "a1", 1, 0, spec}, {"2", "a2", 3, 0, spec}}),
         {"1 11 1 h1 @3900 k0", "2 11 2 h1 @3900 k1"}},
        {"lots opened meanwhile",
         row("m2405", "DCE", L, {{"1", "a1", 10, 0, spec}, {"2", "a2", 3, 0, spec}, {"1", "a1", 4, 0, hedge}}),
         {"1 11 2 h1 @3900 k0", "2 11 2 h1 @3900 k1"}},
    };
    const auto lookup = [](const QString &) { return std::optional<PositionClosePlanner::AccountState>(normal(0, 0)); };
    for (const Case &c : cases) {
        EXPECT_EQ(describe(PositionClosePlanner::plan(c.now, 50, quote(3900, 3901), lookup, confirmed)), c.expected)
            << c.name;
    }
}

// An order of 2 lots in whatever status the case needs, working ones included. The traded count
// says how many lots of fills the wait must find.
LOCOrderModel cancelledOrder(LOCTradeOrderStatusType status, int traded)
{
    LOCOrderModel order;
    order.orderKey = "7|1|12";
    order.orderSysId = "1000042";
    order.instrumentId = "m2405";
    order.status = status;
    order.volume = 2;
    order.volumeTraded = traded;
    return order;
}

// A fill is matched to its order by key, or without one by exchange id and instrument, so each of
// the three can be set apart.
LOCTradeModel fillOf(const QString &orderKey, const QString &sysId, const QString &instrument, int volume)
{
    LOCTradeModel fill;
    fill.orderKey = orderKey;
    fill.orderSysId = sysId;
    fill.instrumentId = instrument;
    fill.volume = volume;
    return fill;
}

// The clear-all plans once the books are final for every order it
// cancelled: answered, and each traded lot's fill in the book. The order's
// "全部成交" comes before its fills; planned then, the lots still showed
// what the fill had closed.
TEST(PositionClosePlannerTest, ClearWaitsForTheAnswerAndForTheFillsOfWhatTraded)
{
    using W = PositionClosePlanner::ClearWait;
    const auto working = LOCTradeOrderStatusType_NoTrade;
    const auto partWorking = LOCTradeOrderStatusType_PartTraded;
    const auto done = LOCTradeOrderStatusType_AllTraded;
    const auto cancelled = LOCTradeOrderStatusType_Canceled;
    const LOCTradeModel one = fillOf("7|1|12", "1000042", "m2405", 1);
    // Differs from the order in both key and exchange id, so its lot must not count towards the 2
    // traded.
    const LOCTradeModel other = fillOf("7|1|13", "1000043", "m2405", 1);
    // A fill that came before its order was known carries no key.
    const LOCTradeModel keyless = fillOf("", "1000042", "m2405", 1);
    // Shares the order's exchange id but not its instrument; the id alone must not be enough for a
    // match.
    const LOCTradeModel keylessElsewhere = fillOf("", "1000042", "y2405", 1);
    // A working order waits for its cancel's answer, and a refusal is an answer. For a finished
    // order the fills' volumes must reach its traded count: 1 of 2 still waits and 1 + 1 ends the
    // wait. A refused cancel does not skip this, since the order may have traded in full first.
    struct Case {
        const char *name;
        std::optional<LOCOrderModel> order;
        bool refused;
        QList<LOCTradeModel> fills;
        W expected;
    } cases[] = {
        {"gone from the book, or its account", std::nullopt, false, {}, W::Nothing},
        {"working, cancel unanswered", cancelledOrder(working, 0), false, {}, W::Answer},
        {"part traded and working", cancelledOrder(partWorking, 1), false, {one}, W::Answer},
        {"working, cancel refused", cancelledOrder(working, 0), true, {}, W::Nothing},
        {"cancelled untraded", cancelledOrder(cancelled, 0), false, {}, W::Nothing},
        {"all traded, no fill yet", cancelledOrder(done, 2), false, {other}, W::Fills},
        {"all traded, one fill of two", cancelledOrder(done, 2), false, {one, other}, W::Fills},
        {"all traded, both fills", cancelledOrder(done, 2), false, {one, other, one}, W::Nothing},
        {"all traded, refused cancel, fills to come", cancelledOrder(done, 2), true, {one}, W::Fills},
        {"cancelled after a part traded, fill to come", cancelledOrder(cancelled, 1), false, {}, W::Fills},
        {"cancelled after a part traded, fill in", cancelledOrder(cancelled, 1), false, {one}, W::Nothing},
        {"fills without a key, by exchange id", cancelledOrder(done, 2), false, {keyless, keyless}, W::Nothing},
        {"a keyless fill of another instrument", cancelledOrder(done, 2), false, {keyless, keylessElsewhere},
         W::Fills},
    };
    for (const Case &c : cases) {
        // A null order means there is nothing left to wait for.
        EXPECT_EQ(PositionClosePlanner::clearWait(c.order ? &*c.order : nullptr, c.refused, c.fills), c.expected)
            << c.name;
    }
}

} // namespace
