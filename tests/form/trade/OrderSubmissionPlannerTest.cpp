/*
 * Drives the order planner from the first entry checks to the steps that are sent, without an
 * engine or a window. The stages are tested in the order an order passes them: entry refusals,
 * choice of accounts, shares per account, limit and tick checks, and finally the dispatch into
 * log, insert, delayed, strategy and reverse steps. Small builders supply a request, items and
 * account states that pass by default, so a case changes just what it is about. The step lists are
 * compared as short strings. Price rounding, log texts and the packing of order numbers have their
 * own tables.
 */
#include "form/trade/OrderSubmissionPlanner.h"
#include "form/trade/TypedOrderInput.h"
#include "util/CustomNoUtil.h"
#include "util/InstrumentDirectory.h"

#include "support/TableInstrumentDirectory.h"

#include "NormalInputWidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Planner = OrderSubmissionPlanner;
using Kind = Planner::StepKind;

// Passes every check as it stands, so a case that spoils one field gets its refusal from that
// field alone.
Planner::Entry entry(bool backhand = false, const QString &strategy = QString())
{
    Planner::Entry e;
    e.hasInstrument = true;
    e.selectedAccounts = 1;
    e.totalVolume = 1;
    e.backhand = backhand;
    e.strategyName = strategy;
    return e;
}

// The last time is both input and output of the check: last goes in and lastAfter is what must be
// left there, on refusals too.
struct EntryCase
{
    const char *name;
    Planner::Entry entry;
    qint64 now;
    qint64 last;
    const char *text; // empty: passes
    qint64 lastAfter;
};

TEST(OrderSubmissionPlanner, EarlyRefusalsAndRepeatGuard)
{
    Planner::Entry noInstrument = entry();
    noInstrument.hasInstrument = false;
    Planner::Entry noAccount = entry();
    noAccount.selectedAccounts = 0;
    Planner::Entry noVolume = entry();
    noVolume.totalVolume = 0;
    Planner::Entry waiting = entry();
    waiting.waitingForQuote = true;
    // The refusal comes from the real text parser, while the total volume stays 1. The expected
    // text therefore shows that the parser's refusal is passed on, and not replaced by the general
    // one for a missing volume.
    const auto typedVolume = [](const QString &text) {
        Planner::Entry e = entry();
        e.volumeRefusal = TypedOrderInput::volume(text).refusal;
        return e;
    };
    Planner::Entry badPrice = entry();
    badPrice.priceRefusal = Planner::Refusal{"价格错误", "委托价格-5必须大于0"};
    Planner::Entry waitingBadPrice = badPrice;
    waitingBadPrice.waitingForQuote = true;
    // Two faults at once show which check comes first; the account text must win over the volume
    // text.
    Planner::Entry zeroAndNoAccount = typedVolume("0");
    zeroAndNoAccount.selectedAccounts = 0;
    // The repeat guard needs 500 ms between entries: 10499 - 10000 = 499 is refused and 500
    // passes. An entry refused by the guard leaves the last time at 10000, so impatient clicking
    // does not prolong the wait. The strategy check for a reverse order comes after the guard,
    // which is why its refusal still moves the time to 20000.
    const EntryCase cases[] = {
        {"instrument", noInstrument, 10000, 0, "尚未选定合约", 0},
        {"accounts", noAccount, 10000, 0, "没有可交易的账户", 0},
        {"accounts before the volume", zeroAndNoAccount, 10000, 0, "没有可交易的账户", 0},
        {"volume 0 typed", typedVolume("0"), 10000, 0, "委托手数0必须大于0", 0},
        {"volume -3 typed", typedVolume("-3"), 10000, 0, "委托手数-3必须大于0", 0},
        {"volume box empty", typedVolume(""), 10000, 0, "委托手数为空，请输入委托手数", 0},
        {"volume", noVolume, 10000, 0, "尚未选定下单手数", 0},
        {"quote", waiting, 10000, 0, "尚未收到选定合约的行情，请稍等", 0},
        {"quote before the price", waitingBadPrice, 10000, 0, "尚未收到选定合约的行情，请稍等", 0},
        // A price no order takes does not start the repeat guard.
        {"price", badPrice, 10000, 0, "委托价格-5必须大于0", 0},
        {"first", entry(), 10000, 0, "", 10000},
        {"499 ms", entry(), 10499, 10000, "操作过于频繁，请稍后再试", 10000},
        {"500 ms", entry(), 10500, 10000, "", 10500},
        // Refused after the guard: the window still restarts.
        {"backhand strategy", entry(true, "TWAP"), 20000, 10000, "反手单不支持算法拆单，请重新选择！", 20000},
        {"backhand plain", entry(true), 20000, 10000, "", 20000},
    };
    for (const EntryCase &c : cases) {
        // A fresh copy, because the check writes to it and the table is const.
        qint64 last = c.last;
        const auto refusal = Planner::checkEntry(c.entry, c.now, last);
        EXPECT_EQ(refusal ? refusal->text : QString(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(last, c.lastAfter) << c.name;
    }
}

// The label's price goes as written, on a tick of 1e-8 as on a tick of 1;
// a label without a price gives none.
TEST(OrderSubmissionPlanner, RequestPriceIsTheLabelsPrice)
{
    // The comparisons are exact, so the text must give the same double as the literal, with
    // nothing added on the way.
    EXPECT_EQ(Planner::requestPrice("3500"), 3500);
    EXPECT_EQ(Planner::requestPrice("-12.5"), -12.5);
    EXPECT_EQ(Planner::requestPrice("1.00000001"), 1.00000001);
    EXPECT_EQ(Planner::requestPrice("--"), double(InstrumentQuoteModel::absentPrice));
    EXPECT_EQ(Planner::requestPrice("—"), double(InstrumentQuoteModel::absentPrice));
    // What leaves is the label's price on every tick: a fixed nudge was a
    // whole tick of 1e-5 and ten of 1e-6.
    for (const double tick : {1.0, 1e-5, 1e-6, 5e-7, 1e-8}) {
        InstrumentModel instrument;
        instrument.priceTick = tick;
        // Eight decimals for every tick, so a rounding to 1 or 1e-5 can only come from the tick
        // itself.
        instrument.tickDecimals = 8;
        EXPECT_EQ(Planner::sentPrice(Planner::requestPrice("1"), instrument), 1.0) << tick;
        // 2.00000001 is a multiple of 1e-8 alone among these ticks and survives there; on the
        // other four the nearest multiple is 2.
        EXPECT_EQ(Planner::sentPrice(Planner::requestPrice("2.00000001"), instrument),
                  tick == 1e-8 ? 2.00000001 : tick == 1.0 ? 2.0 : 2.0)
            << tick;
    }
}

TEST(OrderSubmissionPlanner, AccountFilterSkipsOtherMarketThenRefusedAccounts)
{
    // The third field is compared with the second argument of the selection. Account 2 differs
    // from it in the first call; accounts 1, 3 and 4 differ in the second.
    const QList<Planner::Candidate> candidates = {
        {"1", "A1", false, 1}, {"2", "A2", true, 1}, {"3", "A3", false, 1}, {"4", "A4", false, 1}};
    QStringList asked;
    // Account 3 fails the order-count test or repeats an order.
    const auto selection = Planner::selectAccounts(candidates, false, "rb2410", [&](const Planner::Candidate &c) {
        // Records who reaches the callback. Account 2 must be missing here, since the market test
        // comes first and spares it the later checks.
        asked << c.key;
        return c.key != "3";
    });
    EXPECT_EQ(asked, QStringList({"1", "3", "4"}));
    ASSERT_EQ(selection.accounts.size(), 2);
    EXPECT_EQ(selection.accounts.at(0).key, "1");
    EXPECT_EQ(selection.accounts.at(1).key, "4");
    // Just the market mismatch adds a warning; the refusal of account 3 by the callback adds none.
    EXPECT_EQ(selection.warnings, QStringList({"账户A2无法交易合约rb2410，无法下单"}));
    EXPECT_FALSE(selection.refusal);

    // Three accounts drop out with a warning and account 2 is turned down by the callback. With
    // nobody left the selection carries a refusal, and the warnings collected so far stay in it.
    const auto none = Planner::selectAccounts(candidates, true, "CL.NYMEX", [](const Planner::Candidate &) {
        return false;
    });
    ASSERT_TRUE(none.refusal);
    EXPECT_EQ(none.refusal->text, "没有可允许下单的账户");
    EXPECT_EQ(none.warnings.size(), 3);
}

TEST(OrderSubmissionPlanner, ClosableSideOfPlainCloseAndReverse)
{
    // Four different volumes give sums that cannot be confused: long 1 + 2 = 3, short 10 + 20 =
    // 30.
    TraderDataManagerTypes::AccountPositionDataDetail detail;
    detail.longTodayVolume = 1;
    detail.longYesterdayVolume = 2;
    detail.shortTodayVolume = 10;
    detail.shortYesterdayVolume = 20;
    const OrderEntryPlanner::PositionInfo position{detail, true};
    // A plain close trades against the position, so a buy closes the short side and gives 30. For
    // a close-and-reverse the direction names the side that is held, so a buy gives the long 3.
    EXPECT_EQ(Planner::closableVolume(position, LOCTradeDirectionType_Buy, false), 30);
    EXPECT_EQ(Planner::closableVolume(position, LOCTradeDirectionType_Sell, false), 3);
    EXPECT_EQ(Planner::closableVolume(position, LOCTradeDirectionType_Buy, true), 3);
    EXPECT_EQ(Planner::closableVolume(position, LOCTradeDirectionType_Sell, true), 30);
}

// The name is "N" plus the id, which is how the expected messages refer to an account. The default
// delay of 0 and 0 means at once.
AccountOrderItem item(const QString &id, int volume, int delayType = 0, int delayValue = 0)
{
    AccountOrderItem i;
    i.accountId = id;
    i.accountName = "N" + id;
    i.volume = volume;
    i.delayType = delayType;
    i.delayValue = delayValue;
    return i;
}

// Items by the one share rule at the ratios the entry hands on: an account
// whose share is 0 lots gets no item, and its name is kept for the trader; a
// close lines each item's closable volume up with it.
TEST(OrderSubmissionPlanner, ItemsTakeEachAccountsShareAndNameThoseOfNoLot)
{
    // The last field is the ratio. The entered volume times the ratio is cut down to whole lots: 2
    // lots give 2, 4, 1 and, from 0.8, 0. With 1 lot C drops out as well, since 0.5 is not rounded
    // up.
    const QList<Planner::Candidate> accounts = {
        {"1", "A", false, 1}, {"2", "B", false, 2}, {"3", "C", false, 0.5}, {"4", "D", false, 0.4}};
    const auto position = [](const QString &key) {
        OrderEntryPlanner::PositionInfo info;
        // Ten lots per key on the long side only, so each account has its own closable volume and
        // a mix-up between accounts would show.
        info.first.longYesterdayVolume = key.toInt() * 10;
        info.second = true;
        return info;
    };
    OrderRequestModel open;
    open.offset = LOCTradeOffsetType_Open;
    Planner::addItems(open, accounts, 2, position);
    QStringList items;
    for (const AccountOrderItem &i : open.items)
        items << QString("%1 %2").arg(i.accountName).arg(i.volume);
    EXPECT_EQ(items, QStringList({"A 2", "B 4", "C 1"}));
    EXPECT_EQ(open.zeroShareAccounts, QStringList({"D"}));
    // Closable volumes are collected for a close only, so code that reads them by item index must
    // not do so for an open.
    EXPECT_TRUE(open.closableVolumes.isEmpty());

    OrderRequestModel close;
    close.offset = LOCTradeOffsetType_Close;
    close.direction = LOCTradeDirectionType_Sell;
    Planner::addItems(close, accounts, 1, position);
    QStringList closable;
    // Both lists are read with one index. An account without a share must be left out of both, or
    // the volumes after it would belong to the wrong item.
    for (int i = 0; i < close.items.size(); ++i)
        closable << QString("%1 %2/%3").arg(close.items.at(i).accountName).arg(close.items.at(i).volume)
                        .arg(close.closableVolumes.at(i).volume);
    EXPECT_EQ(closable, QStringList({"A 1/10", "B 2/20"}));
    EXPECT_EQ(close.zeroShareAccounts, QStringList({"C", "D"}));
}

TEST(OrderSubmissionPlanner, VolumeLimitAndTickOnlyForKnownInstruments)
{
    // Item 2 with 11 lots is over the limit of 10 and item 1 with 5 is not, so the message has to
    // name N2.
    InstrumentModel rb;
    rb.priceTick = 0.2;
    rb.tickDecimals = 1;
    rb.maxLimitOrderVolume = 10;
    InstrumentModel eurusd;
    eurusd.priceTick = 0.00001;
    eurusd.tickDecimals = 5;
    const QList<AccountOrderItem> big = {item("1", 5), item("2", 11)};
    const struct
    {
        const char *name;
        // Null stands for an instrument that is not known. Neither check applies then, so 11 lots
        // at 3500.3 pass.
        const InstrumentModel *instrument;
        QList<AccountOrderItem> items;
        double price;
        // A strategy lifts the volume limit but not the tick rule.
        bool strategy;
        const char *text;
    } cases[] = {
        {"limit", &rb, big, 3500, false, "账户N2委托数量\n超出单笔最大委托手数！"},
        {"limit waived for a strategy", &rb, big, 3500, true, ""},
        {"tick", &rb, {item("1", 1)}, 3500.3, false, "委托价必须是\n最小变动价位0.2的整数倍！"},
        {"tick strategy", &rb, {item("1", 1)}, 3500.3, true, "委托价必须是\n最小变动价位0.2的整数倍！"},
        {"a hair off the tick", &rb, {item("1", 1)}, 3500.00001, false, "委托价必须是\n最小变动价位0.2的整数倍！"},
        {"a fine tick reads as its decimals", &eurusd, {item("1", 1)}, 1.082355, false,
         "委托价必须是\n最小变动价位0.00001的整数倍！"},
        {"negative multiple", &rb, {item("1", 1)}, -12.4, false, ""},
        {"unknown instrument", nullptr, big, 3500.3, false, ""},
    };
    // The tick test is strict: 3500.3 / 0.2 = 17501.5 fails, and so does a price a mere 0.00001
    // off, while -12.4 / 0.2 = -62 passes. A price must therefore be on its tick before it comes
    // here. The tick in the message is written with the instrument's decimals, giving 0.00001 and
    // not an exponent.
    for (const auto &c : cases) {
        const auto refusal = Planner::checkOrder(c.items, c.instrument, c.price, c.strategy);
        EXPECT_EQ(refusal ? refusal->text : QString(), QString::fromUtf8(c.text)) << c.name;
    }
}

// The defaults describe an account that can trade and holds nothing from today. The tables fill
// the fields by position, so their order matters.
struct Account
{
    bool found = true;
    TraderStatus status = TraderStatus_Normal;
    bool unconfirmed = false;
    int longToday = 0;
    int shortToday = 0;
};

QList<Planner::Step> plan(const OrderRequestModel &request, const QList<AccountOrderItem> &items,
                          const QMap<QString, Account> &accounts, bool strategy = false)
{
    // The planner asks for account state through a callback, which lets the map stand in for the
    // trader data. The second callback words a status; "S" plus its number keeps the expected
    // texts free of the real wording.
    return Planner::dispatch(
        request, items,
        [&](const QString &id) {
            const Account a = accounts.value(id);
            Planner::AccountState state;
            // Looking up a missing id yields a default account whose found flag is true, so the
            // map has to be asked as well. Otherwise an unknown id would pass as tradable.
            state.found = accounts.contains(id) && a.found;
            state.status = a.status;
            state.settlementUnconfirmed = a.unconfirmed;
            state.position.first.longTodayVolume = a.longToday;
            // 100 older lots on both sides, so the older position covers every close in the table
            // and today's volume alone decides how an order is split.
            state.position.first.longYesterdayVolume = 100;
            state.position.first.shortTodayVolume = a.shortToday;
            state.position.first.shortYesterdayVolume = 100;
            state.position.second = true;
            return state;
        },
        [](TraderStatus status) { return QString("S%1").arg(int(status)); }, strategy);
}

OrderRequestModel request(const QString &exchange, LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                          bool backhand = false)
{
    OrderRequestModel r;
    r.instrumentId = "x2410";
    r.instrument.exchange = exchange;
    r.direction = direction;
    r.offset = offset;
    r.backhand = backhand;
    // On the tick of 1, a hair off it as a ladder row's single precision
    // leaves it: what leaves is 3500.
    r.instrument.priceTick = 1;
    r.price = 3500.00001;
    return r;
}

// Compact form of a step list: kind letter, offset, volume, source, flag;
// logs as their text.
QStringList describe(const QList<Planner::Step> &steps)
{
    QStringList out;
    for (const auto &s : steps) {
        // A log step is written as its level and text; its other fields are not compared.
        if (s.kind == Kind::Log) {
            out << QString("L%1:%2").arg(s.level).arg(s.text);
            continue;
        }
        // The kind is the index into this string, so the letters must keep the order of the
        // StepKind values. As an example, "I 1 3 3 j0 leg" is an insert for account 1 with offset
        // character '3', 3 lots, from item 0, with the leg flag set.
        const char *kinds = "LIDSBb";
        out << QString("%1 %2 %3 %4 j%5%6")
                   .arg(QChar(kinds[int(s.kind)]))
                   .arg(s.accountId)
                   .arg(QChar(char(s.offset)))
                   .arg(s.volume)
                   .arg(s.source)
                   .arg(s.legFlag ? " leg" : "");
    }
    return out;
}

TEST(OrderSubmissionPlanner, DispatchTable)
{
    const QMap<QString, Account> normal = {{"1", {}}, {"2", {}}, {"3", {}}};
    const QMap<QString, Account> longToday3 = {{"1", {true, TraderStatus_Normal, false, 3, 0}}};
    const QMap<QString, Account> shortToday4 = {{"1", {true, TraderStatus_Normal, false, 0, 4}}};
    // Account 1 is not found, 2 is still connecting, 3 has not confirmed its settlement and 4 is
    // fine. Each of the first three gives an error log and no order, and the fourth is still sent.
    // Its source stays 3, because skipped items keep their place in the count.
    const QMap<QString, Account> troubled = {{"1", {false}},
                                             {"2", {true, TraderStatus_Connecting}},
                                             {"3", {true, TraderStatus_Normal, true}},
                                             {"4", {}}};
    // On SHFE and INE a close takes today's lots first: 5 lots with 3 from today become 3 with
    // offset '3' and 2 with offset '1'. Only the side being closed counts, so short lots of today
    // do not split a sell. The leg flag marks the close-today part even when nothing follows it,
    // as in the INE case, where 3 lots fit into today's 4. DCE orders stay whole.
    const auto shfeSellClose = request("SHFE", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close);
    const struct
    {
        const char *name;
        OrderRequestModel request;
        // An item is delayed only with both a type and a value, so 1 with 0 and 0 with 5 go out at
        // once. A delayed close is split like an immediate one, but its steps come without a log
        // line.
        QList<AccountOrderItem> items;
        QMap<QString, Account> accounts;
        // With a strategy the immediate parts become strategy steps, one for each part of a split
        // and without a log line. A delayed item remains a delayed insert.
        bool strategy;
        // The order of steps is compared too: a log line precedes the order it announces. A
        // close-and-reverse is a single step with the whole volume, never split by today's lots in
        // these cases, and its log names the long side for a buy.
        QStringList expected;
    } cases[] = {
        {"open, zero item named and not sent",
         request("DCE", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open),
         {item("1", 2), item("2", 0)},
         normal,
         false,
         {"L1:账号N1开始下单。x2410 买 开仓 3500 2", "I 1 0 2 j0", "L2:账户N2委托数量为0手，未下单"}},
        {"account troubles",
         request("DCE", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open),
         {item("1", 1), item("2", 1), item("3", 1), item("4", 1)},
         troubled,
         false,
         {"L3:账户N1无法确定登录类型，无法下单", "L3:账户N2当前状态为S1，无法下单", "L3:账户N3还未确认核算单，无法下单",
          "L1:账号N4开始下单。x2410 买 开仓 3500 1", "I 4 0 1 j3"}},
        {"SHFE sell close splits today",
         shfeSellClose,
         {item("1", 5)},
         longToday3,
         false,
         {"L1:账号N1开始下单。x2410 卖 平今 3500 3", "I 1 3 3 j0 leg", "L1:账号N1开始下单。x2410 卖 平仓 3500 2",
          "I 1 1 2 j0"}},
        {"SHFE sell close without today",
         shfeSellClose,
         {item("1", 5)},
         shortToday4,
         false,
         {"L1:账号N1开始下单。x2410 卖 平仓 3500 5", "I 1 1 5 j0"}},
        {"INE buy close takes short today",
         request("INE", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close),
         {item("1", 3)},
         shortToday4,
         false,
         {"L1:账号N1开始下单。x2410 买 平今 3500 3", "I 1 3 3 j0 leg"}},
        {"DCE close not split",
         request("DCE", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close),
         {item("1", 5)},
         longToday3,
         false,
         {"L1:账号N1开始下单。x2410 卖 平仓 3500 5", "I 1 1 5 j0"}},
        {"delayed vs immediate",
         shfeSellClose,
         {item("1", 5, 1, 3), item("2", 1, 1, 0), item("3", 1, 0, 5)},
         {{"1", {true, TraderStatus_Normal, false, 3, 0}}, {"2", {}}, {"3", {}}},
         false,
         {"D 1 3 3 j0 leg", "D 1 1 2 j0", "L1:账号N2开始下单。x2410 卖 平仓 3500 1", "I 2 1 1 j1",
          "L1:账号N3开始下单。x2410 卖 平仓 3500 1", "I 3 1 1 j2"}},
        {"strategy for every account and part",
         shfeSellClose,
         {item("1", 5), item("2", 2), item("3", 1, 2, 9)},
         {{"1", {true, TraderStatus_Normal, false, 3, 0}}, {"2", {}}, {"3", {}}},
         true,
         {"S 1 3 3 j0 leg", "S 1 1 2 j0", "S 2 1 2 j1", "D 3 1 1 j2"}},
        {"close-and-reverse now and delayed",
         request("SHFE", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, true),
         {item("1", 4), item("2", 2, 2, 10)},
         normal,
         false,
         {"L1:账号N1开始平多仓反手下单。x2410 反手", "B 1 1 4 j0", "b 2 1 2 j1"}},
        {"close-and-reverse of a short",
         request("DCE", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, true),
         {item("1", 1)},
         normal,
         false,
         {"L1:账号N1开始平空仓反手下单。x2410 反手", "B 1 1 1 j0"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(describe(plan(c.request, c.items, c.accounts, c.strategy)), c.expected) << c.name;
    }
}

TEST(OrderSubmissionPlanner, BackhandResultTexts)
{
    // The position in the list is the result code. The last entry lies past the known codes and
    // gets the same text as 0.
    const QStringList expected = {"无效状态", "未能找到持仓数据", "账户状态尚未登录", "未能找到持仓", "操作重复", "无效状态"};
    for (int result = 0; result < expected.size(); ++result) {
        EXPECT_EQ(Planner::backhandResultText(result), expected.at(result)) << result;
    }
}

// The log and status-bar line of an order writes its price as the
// instrument's tick does, and never cuts one to a few digits.
TEST(OrderSubmissionPlanner, OrderLogTextWritesThePriceAsItsTickDoes)
{
    // The log text function receives an id and no instrument, so the decimals have to come from
    // the installed directory.
    TableInstrumentDirectory directory;
    const struct
    {
        const char *id;
        int decimals;
    } known[] = {{"T2406", 3}, {"rb2405", 0}, {"IO2406-C-4000", 1}};
    for (const auto &k : known) {
        InstrumentDirectory::Entry entry;
        entry.instrumentID = k.id;
        entry.tickDecimals = k.decimals;
        directory.entries.insert(entry.instrumentID, entry);
    }
    // The directory is a local object and only its address is installed. It has to be taken out
    // again before the test returns, or later lookups would use a dead object.
    InstrumentDirectory::install(&directory);
    const struct
    {
        const char *id;
        double price;
        const char *text;
    } cases[] = {
        {"T2406", 102.42500000000001, "102.425"},
        {"T2406", 102.2, "102.200"},
        {"rb2405", 3520, "3520"},
        {"IO2406-C-4000", 1234567.5, "1234567.5"},
        {"unknown", 1234567.25, "1234567.25"},
    };
    // Known ids get exactly their decimals, so 102.2 becomes 102.200 and the noise in
    // 102.42500000000001 disappears. An id the directory lacks keeps the digits its price has.
    for (const auto &c : cases) {
        EXPECT_EQ(Planner::orderLogText("880001", c.id, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, c.price, 1),
                  QStringLiteral("账号880001开始下单。%1 买 开仓 %2 1").arg(c.id, c.text))
            << c.id << " " << c.text;
    }
    InstrumentDirectory::install(nullptr);
}

TEST(OrderSubmissionPlanner, OrderReferencesCarryTheItemIndex)
{
    const QMap<QString, Account> accounts = {{"1", {}}, {"2", {}}, {"3", {}}};
    const auto steps = plan(request("DCE", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open),
                            {item("1", 1), item("2", 1), item("3", 1)}, accounts);
    // A fixed clock, so the number does not depend on when the test runs.
    CustomNoUtil numbering([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 30, 15)); });
    int inserts = 0;
    for (const auto &step : steps) {
        // Each order is preceded by a log step, which takes no order number.
        if (step.kind != Kind::Insert) {
            continue;
        }
        const int no = numbering.nextCustomNo(CustomNoNormal, 9, 30, 15, 7, step.source, step.legFlag);
        // The item index sits in seven bits from bit 4, so it can hold 0 to 127, and the seconds
        // take six bits from bit 11. These opens are not split, so the running count of inserts
        // equals the item index.
        EXPECT_EQ((no >> 4) & 0x7f, inserts) << "item " << inserts;
        EXPECT_EQ((no >> 11) & 0x3f, 15);
        EXPECT_EQ(CustomNoUtil::orderTypeOf(no), CustomNoNormal);
        ++inserts;
    }
    // Without this the test would pass even if no insert had been planned and the loop had checked
    // nothing.
    EXPECT_EQ(inserts, 3);
}

} // namespace

// The price that leaves is on the instrument's tick: the nudge comes off,
// and so does the noise of a ladder row's single precision, for ticks finer
// than 4 decimals too; without a tick nothing is rounded.
TEST(OrderSubmissionPlannerSentPrice, NudgeIsTakenOffBeforeSending)
{
    // Takes the decimals apart from the tick, since the rounding needs both: the tick picks the
    // multiple, the decimals tidy the result.
    const auto instrument = [](double tick, int decimals) {
        InstrumentModel model;
        model.priceTick = tick;
        model.tickDecimals = quint8(decimals);
        return model;
    };
    const struct
    {
        double request;
        double tick;
        int decimals;
        double sent;
    } cases[] = {
        {3000.00001, 1, 0, 3000},
        {3500.20001, 0.2, 1, 3500.2},
        {-12.50001, 0.5, 1, -12.5},
        {double(479.74f), 0.02, 2, 479.74},
        {double(128.005f), 0.005, 3, 128.005},
        {1.08766, 0.00005, 5, 1.08765},
        {3500.20001, 0, 0, 3500.20001},
        {-12.50001, 0, 0, -12.50001},
        {3500.2, -1, 0, 3500.2},
    };
    // The comparison is exact, so the result must be the very double of the literal, which a bare
    // product such as 23987 * 0.02 need not be. 1.08766 / 0.00005 = 21753.2 goes to 21753 and
    // gives 1.08765. A tick of 0 or -1 returns the price untouched, which also avoids a division
    // by zero.
    for (const auto &c : cases) {
        EXPECT_EQ(OrderSubmissionPlanner::sentPrice(c.request, instrument(c.tick, c.decimals)), c.sent)
            << c.request << " / " << c.tick;
    }
}
