#include "BrokerFrontTradingFixture.h"
#include "FrontFigures.h"

#include "localctp/localunit/BrokerBooks.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <ostream>

namespace {

// One of the login's queries does not get its answer the first time it is
// asked: the front answers it "query not ready" (ErrorID 90), never answers
// it, or its library refuses it for the front's limits (-2, -3). The login
// asks it again like any query and completes: the unit's books, funds and
// margins equal the front's, and its statement is the front's.
struct LoginQuery
{
    const char *query;
    const char *how;
};

void PrintTo(const LoginQuery &row, std::ostream *out)
{
    *out << row.query << " " << row.how;
}

class LoginQueryAskedAgainTest : public BrokerFrontTradingFixture, public ::testing::WithParamInterface<LoginQuery>
{
protected:
    void SetUp() override
    {
        BrokerFrontTradingFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A front that takes a query every 250 ms, and says so: the logins
        // here take a few seconds, not ten.
        control("query-rate all 250");
    }

    // The front's answer to the armed failure, as its status shows it
    // pending: empty once the login met it.
    bool armedFailurePending(const QString &how)
    {
        const QJsonObject status = front.status();
        if (how.startsWith("refused"))
            return !status.value("forcedRefusals").toObject().isEmpty();
        return !status.value(how == "error" ? "queryErrors" : "queryUnanswered").toObject().isEmpty();
    }

    FrontFigures figures{*manager, front};
};

TEST_P(LoginQueryAskedAgainTest, TheLoginCompletesWithTheFrontsBooks)
{
    const LoginQuery row = GetParam();
    const AccountModel account = demoAccount(1, 1);
    // A day with an order resting and one filled, so that every list of the
    // login has something in it.
    std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    control("set-price m2405 3000");
    order(account, "m2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2950, 1, LOCTradeOrderStatusType_NoTrade);
    order(account, "m2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3010, 2,
          LOCTradeOrderStatusType_AllTraded);
    manager->stopTrading({account}, {});
    unit.reset();

    const QString how = row.how;
    if (how.startsWith("refused"))
        control(QString("query-refuse %1 %2").arg(row.query, how.mid(7)));
    else
        control(QString("query-%1 %2").arg(how, row.query));
    const int asked = front.received(row.query).size();
    unit = loggedIn(account);
    ASSERT_TRUE(unit);
    EXPECT_FALSE(armedFailurePending(how)) << "the login never met the failure";
    EXPECT_GE(front.received(row.query).size() - asked, how.startsWith("refused") ? 1 : 2) << "not asked again";

    const BrokerBooks atFront = BrokerBooks::ofFront(front, "9999", account.accountName, false);
    const BrokerBooks atUnit = BrokerBooks::of(unit->ordersCopy(), unit->tradesCopy(), unit->positionsCopy());
    EXPECT_EQ(atUnit.orders.size(), 2);
    EXPECT_EQ(atUnit.trades.size(), 1);
    EXPECT_TRUE(atUnit == atFront) << "unit:\n" << qPrintable(atUnit.describe()) << "\nfront:\n"
                                   << qPrintable(atFront.describe());
    QString difference;
    EXPECT_TRUE(waitFor([&] {
        difference = figures.fundsDifference(account) + figures.positionsDifference(account, *unit, true);
        return difference.isEmpty();
    })) << qPrintable(difference);
    EXPECT_TRUE(unit->statement().content().contains(QString::fromUtf8("交易结算单")));
}

INSTANTIATE_TEST_SUITE_P(
    LoginQueries, LoginQueryAskedAgainTest,
    ::testing::ValuesIn([] {
        std::vector<LoginQuery> rows;
        for (const char *query : {"ReqQryTradingAccount", "ReqQryInvestorPosition", "ReqQryOrder", "ReqQryTrade",
                                  "ReqQrySettlementInfo"}) {
            for (const char *how : {"error", "unanswered", "refused-2", "refused-3"})
                rows.push_back({query, how});
        }
        return rows;
    }()),
    [](const ::testing::TestParamInfo<LoginQuery> &info) {
        return QString("%1_%2").arg(QString(info.param.query).mid(6), info.param.how).replace('-', '_').toStdString();
    });

} // namespace
