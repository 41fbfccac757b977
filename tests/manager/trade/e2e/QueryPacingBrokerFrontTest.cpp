#include "BrokerFrontTradingFixture.h"
#include "FrontFigures.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <ostream>
#include <vector>

namespace {

// The funds and positions the units report follow the broker while its front
// takes one query at a time, about one a second, and refuses the rest:
// through the trade process manager against the simulated front, which
// counts every query its library refused.
class QueryPacingTest : public BrokerFrontTradingFixture
{
protected:
    // What differs from the front's books for those accounts; margins only
    // with withMargin (a position's margin follows a fill with the position
    // query it makes, its volumes with the fill itself).
    QString difference(const std::vector<AccountModel> &accounts, bool withMargin)
    {
        QString text;
        for (const AccountModel &account : accounts) {
            const std::shared_ptr<LOCTradeProcessUnit> unit = manager->findUnit(QString::number(account.id));
            if (!unit)
                return "no unit";
            const QString funds = figures.fundsDifference(account);
            const QString positions = figures.positionsDifference(account, *unit, withMargin);
            if (!funds.isEmpty() || !positions.isEmpty())
                text += QString("%1: %2 %3\n").arg(account.accountName, funds, positions);
        }
        return text;
    }

    // Waits until the figures agree, at most until ms after since; the
    // difference when they did not.
    QString followedWithin(const std::vector<AccountModel> &accounts, const QElapsedTimer &since, int ms,
                           bool withMargin = false)
    {
        if (waitFor([&] { return difference(accounts, withMargin).isEmpty(); }, int(ms - since.elapsed())))
            return QString();
        return QString("after %1 ms: %2").arg(since.elapsed()).arg(difference(accounts, withMargin));
    }

    QJsonObject refusals() { return front.status().value("queryRefusals").toObject(); }

    // A logged-in account whose orders the front takes.
    std::shared_ptr<LOCTradeProcessUnit> ready(const AccountModel &account)
    {
        std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
        if (unit && unit->statement().settlementConfirmRequired())
            confirmSettlement(unit);
        return unit;
    }

    int orderedRef() { return ++orderRef; }

    void place(const AccountModel &account, double price, int volume, int ref)
    {
        manager->reqOrderInsert(QString::number(account.id), "m2405", LOCTradeDirectionType_Buy,
                                LOCTradeOffsetType_Open, price, volume, ref, LOCTradeOrderPriceType_LimitPrice,
                                LOCTradeHedgeType_Speculation, {});
    }

    // How many of the unit's orders with references from `first` have that status.
    int withStatus(const AccountModel &account, int first, LOCTradeOrderStatusType status)
    {
        const std::shared_ptr<LOCTradeProcessUnit> unit = manager->findUnit(QString::number(account.id));
        int count = 0;
        for (const LOCOrderModel &o : unit ? unit->ordersCopy() : QList<LOCOrderModel>()) {
            if (o.orderRef >= first && o.status == status && !o.orderSysId.isEmpty())
                ++count;
        }
        return count;
    }

    FrontFigures figures{*manager, front};
    const AccountModel first = demoAccount(1, 1);
    const AccountModel second = account(2, 1, "880002");
};

// Each burst leaves every account's funds and positions equal to the
// front's within 2 s of its last event, with no query refused; the margins
// follow.
struct Burst
{
    const char *name;
    int accounts;
    // Sets the burst off; returns once its last event has reached the
    // client, with `last` started at that event.
    std::function<void(QueryPacingTest &, QElapsedTimer &last)> run;
};

void PrintTo(const Burst &burst, std::ostream *out)
{
    *out << burst.name;
}

class QueryPacingBurstTest : public QueryPacingTest, public ::testing::WithParamInterface<Burst>
{
public:
    void insertsAndCancels(QElapsedTimer &last)
    {
        const int from = orderRef + 1;
        for (int i = 0; i < 20; ++i)
            place(first, 2950 - i, 1, orderedRef());
        ASSERT_TRUE(waitFor([&] { return withStatus(first, from, LOCTradeOrderStatusType_NoTrade) == 20; }));
        const std::shared_ptr<LOCTradeProcessUnit> unit = manager->findUnit("1");
        for (const LOCOrderModel &o : unit->ordersCopy()) {
            if (o.orderRef >= from)
                manager->reqOrderAction("1", o.orderKey, {});
        }
        ASSERT_TRUE(waitFor([&] { return withStatus(first, from, LOCTradeOrderStatusType_Canceled) == 20; }));
        last.start();
    }

    void fillsOnTwoAccounts(QElapsedTimer &last)
    {
        const int from = orderRef + 1;
        for (int i = 0; i < 20; ++i) {
            place(first, 3010, 1, orderedRef());
            place(second, 3010, 1, orderedRef());
        }
        ASSERT_TRUE(waitFor([&] {
            return withStatus(first, from, LOCTradeOrderStatusType_AllTraded) == 20
                   && withStatus(second, from, LOCTradeOrderStatusType_AllTraded) == 20;
        }));
        last.start();
    }

    void partialFills(QElapsedTimer &last)
    {
        const int ref = orderedRef();
        place(first, 2990, 10, ref);
        ASSERT_TRUE(waitFor([&] { return withStatus(first, ref, LOCTradeOrderStatusType_NoTrade) == 1; }));
        QString sysId;
        for (const LOCOrderModel &o : manager->findUnit("1")->ordersCopy()) {
            if (o.orderRef == ref)
                sysId = o.orderSysId;
        }
        QElapsedTimer apart;
        for (int i = 0; i < 10; ++i) {
            // The burst's own pace: a fill every 100 ms.
            if (i > 0)
                waitFor([&] { return apart.elapsed() >= 100; });
            apart.start();
            control(QString("fill %1 1").arg(sysId));
        }
        last.start();
    }
};

TEST_P(QueryPacingBurstTest, FundsAndPositionsFollowWithinTwoSecondsAndNoQueryIsRefused)
{
    const Burst burst = GetParam();
    std::vector<AccountModel> accounts{first};
    if (burst.accounts == 2)
        accounts.push_back(second);
    for (const AccountModel &account : accounts)
        ASSERT_TRUE(ready(account));
    control("set-price m2405 3000");
    QElapsedTimer settled;
    settled.start();
    ASSERT_EQ(followedWithin(accounts, settled, 10000), "") << "after the login";

    QElapsedTimer last;
    burst.run(*this, last);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(followedWithin(accounts, last, 2000), "");
    EXPECT_EQ(followedWithin(accounts, last, 10000, true), "") << "the margins";
    EXPECT_TRUE(refusals().isEmpty()) << qPrintable(QJsonDocument(refusals()).toJson());
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, QueryPacingBurstTest,
    ::testing::Values(Burst{"InsertsAndCancels", 1, [](QueryPacingTest &t, QElapsedTimer &last) {
                                static_cast<QueryPacingBurstTest &>(t).insertsAndCancels(last);
                            }},
                      Burst{"FillsOnTwoAccounts", 2, [](QueryPacingTest &t, QElapsedTimer &last) {
                                static_cast<QueryPacingBurstTest &>(t).fillsOnTwoAccounts(last);
                            }},
                      Burst{"PartialFills", 1, [](QueryPacingTest &t, QElapsedTimer &last) {
                                static_cast<QueryPacingBurstTest &>(t).partialFills(last);
                            }}),
    [](const ::testing::TestParamInfo<Burst> &info) { return std::string(info.param.name); });

// A funds or position query of the unit's own that the front's library
// refused (-2 one unanswered, -3 too soon), that the front answered "query
// not ready" (ErrorID 90), or that it never answered, is asked again, and the
// figures come to equal the front's (how soon is bench_query_asked_again's).
struct LostQuery
{
    const char *query;
    const char *how;
};

void PrintTo(const LostQuery &lost, std::ostream *out)
{
    *out << lost.query << " " << lost.how;
}

class QueryAskedAgainTest : public QueryPacingTest, public ::testing::WithParamInterface<LostQuery>
{
};

TEST_P(QueryAskedAgainTest, TheQueryIsAskedAgainAndTheFiguresFollow)
{
    const LostQuery param = GetParam();
    const bool funds = QString(param.query) == "ReqQryTradingAccount";
    const std::shared_ptr<LOCTradeProcessUnit> unit = ready(first);
    ASSERT_TRUE(unit);
    control("set-price m2405 3000");
    QElapsedTimer settled;
    settled.start();
    ASSERT_EQ(followedWithin({first}, settled, 10000, true), "") << "after the login";
    const QString how = param.how;
    if (how.startsWith("refused"))
        control(QString("query-refuse %1 %2").arg(param.query, how.mid(7)));
    else
        control(QString("query-%1 %2").arg(how, param.query));
    const int asked = front.received(param.query).size();
    // A resting order moves money only; a fill moves the position too.
    const int ref = orderedRef();
    place(first, funds ? 2990 : 3010, 1, ref);
    ASSERT_TRUE(waitFor([&] {
        return withStatus(first, ref, funds ? LOCTradeOrderStatusType_NoTrade : LOCTradeOrderStatusType_AllTraded) == 1;
    }));
    QElapsedTimer event;
    event.start();
    EXPECT_EQ(followedWithin({first}, event, 30000, true), "");
    if (how.startsWith("refused")) {
        EXPECT_GE(refusals().value(param.query).toInt(), 1) << "no query was refused";
        EXPECT_TRUE(front.status().value("forcedRefusals").toObject().isEmpty()) << "the unit sent no such query";
        EXPECT_GE(front.received(param.query).size() - asked, 1) << "asked again";
    } else {
        EXPECT_TRUE(front.status().value(how == "error" ? "queryErrors" : "queryUnanswered").toObject().isEmpty())
            << "the unit sent no such query";
        EXPECT_GE(front.received(param.query).size() - asked, 2) << "asked again";
    }
}

INSTANTIATE_TEST_SUITE_P(FundsAndPositions, QueryAskedAgainTest,
                         ::testing::Values(LostQuery{"ReqQryTradingAccount", "refused-2"},
                                           LostQuery{"ReqQryTradingAccount", "refused-3"},
                                           LostQuery{"ReqQryTradingAccount", "error"},
                                           LostQuery{"ReqQryTradingAccount", "unanswered"},
                                           LostQuery{"ReqQryInvestorPosition", "refused-2"},
                                           LostQuery{"ReqQryInvestorPosition", "refused-3"},
                                           LostQuery{"ReqQryInvestorPosition", "error"},
                                           LostQuery{"ReqQryInvestorPosition", "unanswered"}),
                         [](const ::testing::TestParamInfo<LostQuery> &info) {
                             return QString("%1_%2").arg(QString(info.param.query).mid(6), info.param.how)
                                 .replace('-', '_')
                                 .toStdString();
                         });

} // namespace
