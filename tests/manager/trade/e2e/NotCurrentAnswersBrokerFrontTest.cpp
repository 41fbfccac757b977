#include "TraderDataBrokerFrontFixture.h"

#include "localctp/localunit/LOCTradeCommandReqQryTradingAccount.h"
#include "localctp/localunit/LOCTradingDayKeeper.h"
#include "support/LogCapture.h"

#include <QElapsedTimer>

#include <atomic>

#include <optional>

namespace {

// The front answers the funds or positions with figures the account cannot
// take: dated the day before its books' day, or funds in another currency
// only. The unit asks again at a growing pause instead of once a second,
// says so once when it starts and once when it ends, and the account's row
// tells since when its figures are not current; once the front answers as it
// should, the figures are current again without anyone's doing. A login
// follows the same policy: it goes on without the funds, and they come later.
class NotCurrentAnswersBrokerFrontTest : public TraderDataBrokerFrontFixture
{
protected:
    // Keeps the funds the account read as they first read current again
    // after they were not.
    class Quiet : public ITraderDataSingleAccountListener
    {
    public:
        void tradingAccountChanged(TraderData *data, const LOCTradingAccountModel &, bool) override
        {
            if (data->fundsNotCurrentSince.isValid())
                wasNotCurrent = true;
            else if (wasNotCurrent && !availableWhenCurrentAgain)
                availableWhenCurrentAgain = data->tradingAccount.available;
        }

        bool wasNotCurrent = false;
        std::optional<double> availableWhenCurrentAgain;
    };

    ITraderDataSingleAccountListener &listener() override { return quiet; }

    void TearDown() override
    {
        TraderDataBrokerFrontFixture::TearDown();
        LOCTradingDayKeeper::resetWatchMs();
    }

    // How many of that query the front receives while the unit waits.
    int askedWithin(const char *query, int ms)
    {
        const int before = front.received(query).size();
        QElapsedTimer timer;
        timer.start();
        waitFor([&] { return timer.elapsed() >= ms; }, ms + 5000);
        return front.received(query).size() - before;
    }

    Quiet quiet;
};

TEST_F(NotCurrentAnswersBrokerFrontTest, FundsOfAnotherDayAreAskedAgainAtAGrowingPause)
{
    struct Case
    {
        const char *name;
        const char *spoil;
        const char *mend;
    };
    const Case cases[] = {
        {"funds of the day before", "answer-day ReqQryTradingAccount previous", "answer-day ReqQryTradingAccount off"},
        {"funds in another currency only", "currencies USD", "currencies default"},
    };
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        control(c.spoil);
        // An order moves money: the funds are asked.
        order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3790, 1,
              LOCTradeOrderStatusType_NoTrade);
        ASSERT_TRUE(waitFor([&] { return view().fundsNotCurrentSince.isValid(); }));
        EXPECT_FALSE(view().notCurrentText().isEmpty());
        // Asked again after 1, 2, 4 s: not once a second.
        EXPECT_LE(askedWithin("ReqQryTradingAccount", 6000), 3);
        EXPECT_EQ(log.countAt(QStringLiteral("不是最新"), LogCapture::Error), 1);
        EXPECT_EQ(log.countAt(QStringLiteral("接收到了错误的账户查询应答"), LogCapture::Error), 0);

        control(c.mend);
        EXPECT_TRUE(waitFor([&] { return !view().fundsNotCurrentSince.isValid(); }, 30000));
        EXPECT_EQ(log.countAt(QStringLiteral("已是最新"), LogCapture::Error), 1);
        EXPECT_EQ(unit->tradingAccountCopy().currencyId, "CNY");
    }
}

TEST_F(NotCurrentAnswersBrokerFrontTest, PositionsOfTheDayBeforeAreAskedAgainAtAGrowingPause)
{
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    LogCapture log;
    control("answer-day ReqQryInvestorPosition previous");
    // A fill moves the position: its figures are asked.
    order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3950, 1,
          LOCTradeOrderStatusType_AllTraded);
    ASSERT_TRUE(waitFor([&] { return view().positionsNotCurrentSince.isValid(); }));
    EXPECT_LE(askedWithin("ReqQryInvestorPosition", 6000), 3);
    EXPECT_EQ(log.countAt(QStringLiteral("不是最新"), LogCapture::Error), 1);

    control("answer-day ReqQryInvestorPosition off");
    EXPECT_TRUE(waitFor([&] { return !view().positionsNotCurrentSince.isValid(); }, 30000));
    EXPECT_EQ(log.countAt(QStringLiteral("已是最新"), LogCapture::Error), 1);
}

// A login answered funds in other currencies only logs in all the same, and
// its funds follow once the front answers the account's own: they read
// current only with the new figures, never the old ones for a moment.
TEST_F(NotCurrentAnswersBrokerFrontTest, ALoginWithoutTheAccountsFundsRecoversByItself)
{
    control("currencies USD");
    std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->lifecycle().unitState(), LOCTradeProcessUnit::UnitState_Running);
    ASSERT_TRUE(waitFor([&] { return view().fundsNotCurrentSince.isValid(); }));
    control("currencies default");
    EXPECT_TRUE(waitFor([&] { return !view().fundsNotCurrentSince.isValid(); }, 30000));
    EXPECT_EQ(unit->tradingAccountCopy().currencyId, "CNY");
    EXPECT_GT(view().tradingAccount.available, 0.0);
    ASSERT_TRUE(quiet.availableWhenCurrentAgain.has_value());
    EXPECT_GT(*quiet.availableWhenCurrentAgain, 0.0);
}

// The trader's own funds query is answered with the day before's funds:
// the funds are asked again at the growing pause as the unit's own would
// be, with nothing else going on (no order moves money, the unit's watch of
// the day is far off), and they read current as soon as the front's are.
TEST_F(NotCurrentAnswersBrokerFrontTest, TheTradersFundsQueryAnsweredWithAnotherDayIsAskedAgain)
{
    LOCTradingDayKeeper::setWatchMs(3600 * 1000);
    // The funds answers of the running unit, the one it asks once it runs
    // first.
    std::atomic<int> fundsAnswered{0};
    struct Counting
    {
        ~Counting() { QObject::disconnect(connection); }
        QMetaObject::Connection connection;
    } counting{QObject::connect(
        manager.get(), &LOCTradeProcessManager::signalLOCTraderAccountChanged, manager.get(),
        [&](QString, LOCTradingAccountModel, bool init) {
            if (!init)
                ++fundsAnswered;
        },
        Qt::DirectConnection)};
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    ASSERT_TRUE(waitFor([&] { return fundsAnswered > 0; }));
    control("answer-day ReqQryTradingAccount previous");
    const int asked = front.received("ReqQryTradingAccount").size();
    unit->pushCommand(new LOCTradeCommandReqQryTradingAccount, false);
    ASSERT_TRUE(waitFor([&] { return view().fundsNotCurrentSince.isValid(); }));

    control("answer-day ReqQryTradingAccount off");
    EXPECT_TRUE(waitFor([&] { return !view().fundsNotCurrentSince.isValid(); }, 30000));
    EXPECT_GT(front.received("ReqQryTradingAccount").size(), asked + 1);
    EXPECT_EQ(view().tradingAccount.tradingDay, frontDay());
}

} // namespace
