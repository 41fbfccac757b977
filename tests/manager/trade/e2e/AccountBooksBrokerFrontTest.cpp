#include "localctp/localunit/LOCTradeCommandReqQryInvestorPosition.h"
#include "localctp/localunit/LOCTradeCommandReqQryTradingAccount.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "model/InstrumentModel.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

// One line per entry, sorted: two books are equal when their lines are.
using BookLines = QStringList;

QString money(double value)
{
    return QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
}

// The broker's order status as the unit books it.
char bookedStatus(const QString &brokerStatus, const QString &submitStatus)
{
    if (brokerStatus == "0")
        return LOCTradeOrderStatusType_AllTraded;
    if (brokerStatus == "1" || brokerStatus == "2")
        return LOCTradeOrderStatusType_PartTraded;
    if (brokerStatus == "5")
        return submitStatus == "4" ? LOCTradeOrderStatusType_Error : LOCTradeOrderStatusType_Canceled;
    return LOCTradeOrderStatusType_NoTrade;
}

struct Books
{
    BookLines funds, positions, orders, trades;

    QString differenceFrom(const Books &other) const
    {
        QString text;
        const auto compare = [&](const char *name, const BookLines &mine, const BookLines &theirs) {
            if (mine != theirs)
                text += QString("%1:\n  %2\nvs\n  %3\n").arg(name, mine.join("\n  "), theirs.join("\n  "));
        };
        compare("funds", funds, other.funds);
        compare("positions", positions, other.positions);
        compare("orders", orders, other.orders);
        compare("trades", trades, other.trades);
        return text;
    }
};

BookLines sorted(BookLines lines)
{
    lines.sort();
    return lines;
}

// The funds fields the broker reports and the unit keeps as they are; the
// floating profit and what derives from it are the unit's own valuation.
BookLines fundsLines(double staticEquity, double closeProfit, double commission, double margin, double frozenMargin,
                     double frozenCommission)
{
    return {"static " + money(staticEquity),   "closeProfit " + money(closeProfit),
            "commission " + money(commission), "margin " + money(margin),
            "frozenMargin " + money(frozenMargin), "frozenCommission " + money(frozenCommission)};
}

Books frontBooks(const BrokerFrontProcess &front)
{
    Books books;
    QString line = front.control("books 9999 880001");
    if (!line.startsWith("OK "))
        return books;
    const QJsonObject all = QJsonDocument::fromJson(line.mid(3).toUtf8()).object();
    const QJsonObject funds = all.value("funds").toObject();
    books.funds = fundsLines(funds.value("PreBalance").toDouble() + funds.value("Deposit").toDouble() -
                                 funds.value("Withdraw").toDouble(),
                             funds.value("CloseProfit").toDouble(), funds.value("Commission").toDouble(),
                             funds.value("CurrMargin").toDouble(), funds.value("FrozenMargin").toDouble(),
                             funds.value("FrozenCommission").toDouble());
    // Exchanges that tell today's contracts from yesterday's report two
    // records per position; the unit keeps one.
    QMap<QString, QPair<int, int>> positions;
    for (const QJsonValue &value : all.value("positions").toArray()) {
        const QJsonObject p = value.toObject();
        const QString key = p.value("InstrumentID").toString() + (p.value("PosiDirection").toString() == "2" ? " long" : " short");
        positions[key].first += p.value("Position").toInt();
        positions[key].second += p.value("TodayPosition").toInt();
    }
    for (auto it = positions.begin(); it != positions.end(); ++it) {
        if (it->first > 0)
            books.positions << QString("%1 %2 today %3").arg(it.key()).arg(it->first).arg(it->second);
    }
    for (const QJsonValue &value : all.value("orders").toArray()) {
        const QJsonObject o = value.toObject();
        books.orders << QString("%1 %2 traded %3 status %4")
                            .arg(o.value("OrderSysID").toString(), o.value("InstrumentID").toString())
                            .arg(o.value("VolumeTraded").toInt())
                            .arg(bookedStatus(o.value("OrderStatus").toString(),
                                              o.value("OrderSubmitStatus").toString()));
    }
    for (const QJsonValue &value : all.value("trades").toArray()) {
        const QJsonObject t = value.toObject();
        books.trades << QString("%1 %2 %3 x%4 @%5")
                            .arg(t.value("TradeID").toString().trimmed(), t.value("InstrumentID").toString(),
                                 t.value("Direction").toString())
                            .arg(t.value("Volume").toInt())
                            .arg(money(t.value("Price").toDouble()));
    }
    books.positions = sorted(books.positions);
    books.orders = sorted(books.orders);
    books.trades = sorted(books.trades);
    return books;
}

Books recordBooks(const LOCTradingAccountModel &funds, const QList<LOCInvestorPositionModel> &positions,
                  const QList<LOCOrderModel> &orders, const QList<LOCTradeModel> &trades)
{
    Books books;
    books.funds = fundsLines(funds.staticEquity, funds.closeProfit, funds.commission, funds.currMargin,
                             funds.frozenMargin, funds.frozenCommission);
    for (const LOCInvestorPositionModel &p : positions) {
        if (p.position > 0)
            books.positions << QString("%1 %2 %3 today %4")
                                   .arg(p.instrumentId, p.direction == LOCTradeDirectionType_Buy ? "long" : "short")
                                   .arg(p.position)
                                   .arg(p.todayVolume);
    }
    for (const LOCOrderModel &o : orders) {
        books.orders << QString("%1 %2 traded %3 status %4")
                            .arg(o.orderSysId.trimmed(), o.instrumentId)
                            .arg(o.volumeTraded)
                            .arg(char(o.status));
    }
    for (const LOCTradeModel &t : trades) {
        books.trades << QString("%1 %2 %3 x%4 @%5")
                            .arg(t.tradeIdOfFill.trimmed(), t.instrumentId, QString(QChar(char(t.direction))))
                            .arg(t.volume)
                            .arg(money(t.price));
    }
    books.positions = sorted(books.positions);
    books.orders = sorted(books.orders);
    books.trades = sorted(books.trades);
    return books;
}

Books unitBooks(LOCTradeProcessUnit &unit)
{
    return recordBooks(unit.tradingAccountCopy(), unit.positionsCopy(), unit.ordersCopy(), unit.tradesCopy());
}

// An account of the simulated broker front logs in through a real trading
// unit, trades, loses its link and logs in again; the unit's books and the
// trader data manager's view follow the broker's own books.
class AccountBooksBrokerFrontTest : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MarketInstrumentManager::instance()->setInstruments(frontInstruments());
        traderData = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traderData->init();
        ASSERT_TRUE(traderData->addAccount(account));
    }

    void TearDown() override
    {
        if (traderData) {
            manager->stopTrading({account}, {});
            traderData.reset();
        }
        TradeEngineFixture::TearDown();
    }

    void insert(const QString &instrument, LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                int volume, int orderRef)
    {
        int result = 1;
        manager->reqOrderInsert(unit->loginTexts().tradeID(), instrument, direction, offset, price, volume, orderRef,
                                LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                                [&](LOCTradeCommandBase *c) { result = c->result; });
        ASSERT_TRUE(waitFor([&] { return result == 0; }));
    }

    LOCOrderModel orderOfRef(int orderRef)
    {
        for (const LOCOrderModel &order : unit->ordersCopy()) {
            if (order.orderRef == orderRef)
                return order;
        }
        return LOCOrderModel();
    }

    void cancel(int orderRef)
    {
        ASSERT_TRUE(waitFor([&] { return !orderOfRef(orderRef).orderSysId.isEmpty(); }));
        int result = 1;
        manager->reqOrderAction(unit->loginTexts().tradeID(), orderOfRef(orderRef).orderKey,
                                [&](LOCTradeCommandBase *c) { result = c->result; });
        ASSERT_TRUE(waitFor([&] { return result == 0; }));
        ASSERT_TRUE(waitFor([&] { return orderOfRef(orderRef).status == LOCTradeOrderStatusType_Canceled; }));
    }

    // Asks for the funds and positions again, as the unit does after a fill,
    // and waits until its books equal the front's.
    void expectBooksEqual(const char *when)
    {
        SCOPED_TRACE(when);
        unit->pushCommand(new LOCTradeCommandReqQryTradingAccount, false);
        unit->pushCommand(new LOCTradeCommandReqQryInvestorPosition, false);
        QString difference;
        const bool equal = waitFor([&] {
            difference = unitBooks(*unit).differenceFrom(frontBooks(front));
            return difference.isEmpty();
        }, 15000);
        EXPECT_TRUE(equal) << qPrintable(difference);
        const auto view = [&] {
            const TraderData data = *traderData->findTraderDataByID(unit->loginTexts().tradeID());
            return recordBooks(data.tradingAccount, data.positions, data.orders, data.trades);
        };
        const bool viewEqual = waitFor([&] {
            difference = view().differenceFrom(unitBooks(*unit));
            return difference.isEmpty();
        }, 15000);
        EXPECT_TRUE(viewEqual) << "trader data view against the unit:\n" << qPrintable(difference);
    }

    // The lots the unit's book holds of that instrument and side.
    int lotsHeld(const QString &instrument, LOCTradeDirectionType side)
    {
        int lots = 0;
        for (const LOCInvestorPositionModel &p : unit->positionsCopy()) {
            if (p.instrumentId == instrument && p.direction == side)
                lots += p.position;
        }
        return lots;
    }

    const AccountModel account = demoAccount(1, 1);
    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traderData;
    std::shared_ptr<LOCTradeProcessUnit> unit;
};

TEST_F(AccountBooksBrokerFrontTest, BooksFollowTheBrokerThroughFillsCancelsAndAReconnect)
{
    unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    expectBooksEqual("after the login");

    // Filled in one go; then one filled a contract at a time.
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    insert("rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3950, 2, 101);
    ASSERT_TRUE(front.control("fill-limit 1").startsWith("OK"));
    insert("rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3950, 3, 102);
    ASSERT_TRUE(waitFor([&] { return orderOfRef(102).volumeTraded == 3; }, 15000));
    // Resting below the market, then cancelled.
    insert("m2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2950, 2, 103);
    cancel(103);
    // Partly filled, then cancelled: the price moves away after one fill.
    ASSERT_TRUE(front.control("set-price rb2405 4000").startsWith("OK"));
    insert("rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3900, 3, 104);
    ASSERT_TRUE(waitFor([&] { return !orderOfRef(104).orderSysId.isEmpty(); }));
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    ASSERT_TRUE(front.control("set-price rb2405 4000").startsWith("OK"));
    ASSERT_TRUE(waitFor([&] { return orderOfRef(104).volumeTraded >= 1; }));
    cancel(104);
    // A closing sale of yesterday's contracts.
    ASSERT_TRUE(front.control("fill-limit 0").startsWith("OK"));
    insert("rb2405", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3950, 1, 105);
    ASSERT_TRUE(waitFor([&] { return orderOfRef(105).status == LOCTradeOrderStatusType_AllTraded; }));
    expectBooksEqual("after the trading");

    // The front drops the link; the account logs in again and the front
    // replays the whole day.
    ASSERT_TRUE(front.control("replay").startsWith("OK"));
    ASSERT_TRUE(front.control("drop 880001").startsWith("OK dropped"));
    ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
    unit = loggedIn(account);
    ASSERT_TRUE(unit);
    expectBooksEqual("after the reconnect");
}

TEST_F(AccountBooksBrokerFrontTest, AnOrderFilledBeforeAndAfterALoginShowsTheAverageOfAllItsFills)
{
    unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    // Resting under the market, one lot filled at its limit; the front
    // lists it at the next login without the price it traded at.
    ASSERT_TRUE(front.control("set-price m2405 3000").startsWith("OK"));
    insert("m2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2990, 3, 201);
    ASSERT_TRUE(waitFor([&] { return !orderOfRef(201).orderSysId.isEmpty(); }));
    ASSERT_TRUE(front.control("fill " + orderOfRef(201).orderSysId + " 1").startsWith("OK"));
    ASSERT_TRUE(waitFor([&] { return orderOfRef(201).volumeTraded == 1; }));
    ASSERT_TRUE(front.control("drop 880001").startsWith("OK dropped"));
    ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
    unit = loggedIn(account);
    ASSERT_TRUE(unit);
    // What the orders table shows: the trader data's copy of the order.
    const auto shown = [&] {
        const std::optional<TraderData> data = traderData->findTraderDataByID(unit->loginTexts().tradeID());
        for (const LOCOrderModel &order : data ? data->orders : QList<LOCOrderModel>()) {
            if (order.orderRef == 201)
                return order;
        }
        return LOCOrderModel();
    };
    EXPECT_TRUE(waitFor([&] { return shown().volumeTraded == 1; }));
    EXPECT_DOUBLE_EQ(orderOfRef(201).tradedAveragePrice, 2990.0);
    EXPECT_DOUBLE_EQ(shown().tradedAveragePrice, 2990.0);

    // The market falls through the limit: the other two lots trade there.
    ASSERT_TRUE(front.control("set-price m2405 2980").startsWith("OK"));
    ASSERT_TRUE(waitFor([&] { return orderOfRef(201).status == LOCTradeOrderStatusType_AllTraded; }));
    const double average = (2990.0 + 2 * 2980.0) / 3;
    EXPECT_TRUE(waitFor([&] { return qFuzzyCompare(orderOfRef(201).tradedAveragePrice, average); }))
        << orderOfRef(201).tradedAveragePrice;
    EXPECT_TRUE(waitFor([&] { return qFuzzyCompare(shown().tradedAveragePrice, average); }))
        << shown().tradedAveragePrice;
}

// A broker sends an order's "全部成交" return before the fill's own and
// answers a position query from its books, which hold the fill by then: a
// position answer that comes between the two counts the fill, and the fill's
// return, when it comes, moves the lots no further. The front keeps the fill
// returns back until the answer is in; no position answer comes after it
// until every fill is booked, so the book shows what its own counting made
// of them.
struct LaggingFillCase
{
    struct Order
    {
        const char *instrument;
        LOCTradeDirectionType direction;
        LOCTradeOffsetType offset;
        double price;
        int volume;
    };
    const char *name;
    bool returnsLag;
    // Filled before the position answer, resp. after it and before the
    // fill returns come.
    QList<Order> beforeAnswer, afterAnswer;
    const char *instrument;
    LOCTradeDirectionType side;
    int answered, booked;
};

void PrintTo(const LaggingFillCase &c, std::ostream *os)
{
    *os << c.name;
}

class LaggingFillsBrokerFrontTest : public AccountBooksBrokerFrontTest,
                                    public ::testing::WithParamInterface<LaggingFillCase>
{
protected:
    // Fills each order at once and waits for its "全部成交" return.
    void fillEach(const QList<LaggingFillCase::Order> &orders, int &orderRef)
    {
        for (const LaggingFillCase::Order &o : orders) {
            ASSERT_NO_FATAL_FAILURE(insert(o.instrument, o.direction, o.offset, o.price, o.volume, ++orderRef));
            ASSERT_TRUE(waitFor([&] { return orderOfRef(orderRef).status == LOCTradeOrderStatusType_AllTraded; }));
        }
    }
};

TEST_P(LaggingFillsBrokerFrontTest, APositionAnswerThatCountedAFillIsNotMovedAgainByItsReturn)
{
    const LaggingFillCase &c = GetParam();
    unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    for (const char *control : {"set-price rb2405 3900", "set-price m2405 3000"})
        ASSERT_TRUE(front.control(control).startsWith("OK")) << control;
    if (c.returnsLag) {
        ASSERT_TRUE(front.control("hold-trades on").startsWith("OK"));
    }
    const int listed = unit->tradesCopy().size();
    int orderRef = 300;
    ASSERT_NO_FATAL_FAILURE(fillEach(c.beforeAnswer, orderRef));
    if (!c.returnsLag) {
        ASSERT_TRUE(waitFor([&] { return unit->tradesCopy().size() == listed + c.beforeAnswer.size(); }));
    }
    unit->pushCommand(new LOCTradeCommandReqQryInvestorPosition, false);
    ASSERT_TRUE(waitFor([&] { return lotsHeld(c.instrument, c.side) == c.answered; }, 15000))
        << lotsHeld(c.instrument, c.side);
    ASSERT_NO_FATAL_FAILURE(fillEach(c.afterAnswer, orderRef));
    ASSERT_TRUE(front.control("query-unanswered ReqQryInvestorPosition 1000").startsWith("OK"));
    const int fills = c.beforeAnswer.size() + c.afterAnswer.size();
    if (c.returnsLag) {
        ASSERT_EQ(front.control("hold-trades off").toStdString(), "OK released " + std::to_string(fills));
    }
    ASSERT_TRUE(waitFor([&] { return unit->tradesCopy().size() == listed + fills; }, 15000));
    EXPECT_EQ(lotsHeld(c.instrument, c.side), c.booked);
    ASSERT_TRUE(front.control("query-unanswered ReqQryInvestorPosition off").startsWith("OK"));
    expectBooksEqual("once every fill is in");
}

constexpr auto Buy = LOCTradeDirectionType_Buy;
constexpr auto Sell = LOCTradeDirectionType_Sell;
constexpr auto Open = LOCTradeOffsetType_Open;
constexpr auto Close = LOCTradeOffsetType_Close;

// The demo account holds 3 rb2405 long of yesterday and nothing long of
// m2405.
INSTANTIATE_TEST_SUITE_P(
    Returns, LaggingFillsBrokerFrontTest,
    ::testing::Values(
        LaggingFillCase{"the_fills_return_before_the_answer", false, {{"rb2405", Sell, Close, 3850, 1}}, {},
                        "rb2405", Buy, 2, 2},
        LaggingFillCase{"a_close_answered_before_its_fills_return", true, {{"rb2405", Sell, Close, 3850, 1}}, {},
                        "rb2405", Buy, 2, 2},
        LaggingFillCase{"an_open_the_answer_adds", true, {{"m2405", Buy, Open, 3050, 2}}, {}, "m2405", Buy, 2, 2},
        LaggingFillCase{"a_close_after_the_answer_still_moves_the_lots", true, {{"rb2405", Sell, Close, 3850, 1}},
                        {{"rb2405", Sell, Close, 3850, 1}}, "rb2405", Buy, 2, 1}),
    [](const ::testing::TestParamInfo<LaggingFillCase> &info) { return std::string(info.param.name); });

// A front makes a position answer as its query comes and may send it after
// the returns of a fill made since (the front's late-position-answer): the
// 3 lots it answers are older than the close of 2 the book holds, and the
// book keeps the 1 lot the fill left, as the front does. No other position
// answer comes meanwhile; the funds answered after the fill, which the front
// sends behind the late answer, show the book has taken it.
TEST_F(AccountBooksBrokerFrontTest, APositionAnswerOlderThanAFillLeavesTheLotsTheFillLeft)
{
    unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    ASSERT_TRUE(front.control("late-position-answer on").startsWith("OK"));
    const auto frontStatus = [&] {
        return QJsonDocument::fromJson(front.control("status").mid(3).toUtf8()).object();
    };
    unit->pushCommand(new LOCTradeCommandReqQryInvestorPosition, false);
    ASSERT_TRUE(waitFor([&] { return frontStatus().value("heldAnswers").toInt() >= 1; }, 15000));
    ASSERT_TRUE(front.control("query-unanswered ReqQryInvestorPosition 1000").startsWith("OK"));
    const int listed = unit->tradesCopy().size();
    insert("rb2405", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3850, 2, 401);
    ASSERT_TRUE(waitFor([&] { return unit->tradesCopy().size() == listed + 1; }, 15000));
    const auto frontCommission = [&] {
        const QString line = front.control("books 9999 880001");
        return QJsonDocument::fromJson(line.mid(3).toUtf8()).object().value("funds").toObject().value("Commission");
    };
    ASSERT_TRUE(waitFor([&] {
        return frontStatus().value("heldAnswers").toInt() == 0
            && money(unit->tradingAccountCopy().commission) == money(frontCommission().toDouble());
    }, 15000));
    EXPECT_EQ(lotsHeld("rb2405", LOCTradeDirectionType_Buy), 1);
    ASSERT_TRUE(front.control("query-unanswered ReqQryInvestorPosition off").startsWith("OK"));
    expectBooksEqual("once a current answer is in");
}

} // namespace
