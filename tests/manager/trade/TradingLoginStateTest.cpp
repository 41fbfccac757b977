/*
 * Drives the static login state through its setters and reads it back. One test logs in from a
 * worker thread and follows the signal to a receiver on the test thread; the other runs accepted
 * and refused login types through a table. The state outlives a test, so both leave it logged out
 * at their end.
 */
#include "manager/trade/TradingLoginState.h"

#include "support/WaitFor.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

TEST(TradingLoginStateTest, LoginFromAnotherThreadReachesReadersAndReceivers)
{
    TradingLoginState::clearLogin();
    EXPECT_FALSE(TradingLoginState::isLoggedIn());
    QString shownName;
    int shownType = -1;
    // As the connection's context object it makes the lambda run on the test thread, so shownName
    // and shownType need no lock.
    QObject receiver;
    QObject::connect(TradingLoginState::instance(), &TradingLoginState::loginChanged, &receiver,
                     [&](const QString &name, int type) {
                         shownName = name;
                         shownType = type;
                     });
    std::atomic<int> seenByWorker{-1};
    QThread *worker = QThread::create([&] {
        TradingLoginState::setLoginInfo(QStringLiteral("880001"), TradingLoginState::LoginType_SingleAccount);
        seenByWorker = TradingLoginState::loginType();
    });
    worker->start();
    // A QThread must not be destroyed while it runs, so a timeout leaves the test here, before the
    // delete.
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_EQ(seenByWorker.load(), TradingLoginState::LoginType_SingleAccount);
    EXPECT_TRUE(TradingLoginState::isLoggedIn());
    EXPECT_EQ(TradingLoginState::loginUserName(), QStringLiteral("880001"));
    // Queued to the receiver's thread.
    EXPECT_TRUE(waitFor([&] { return shownType == TradingLoginState::LoginType_SingleAccount; }));
    EXPECT_EQ(shownName, QStringLiteral("880001"));

    // An unknown type changes nothing; a logout empties the name.
    TradingLoginState::setLoginInfo(QStringLiteral("x"), 7);
    EXPECT_EQ(TradingLoginState::loginUserName(), QStringLiteral("880001"));
    TradingLoginState::clearLogin();
    EXPECT_FALSE(TradingLoginState::isLoggedIn());
    EXPECT_TRUE(TradingLoginState::loginUserName().isEmpty());
    // No wait is needed: clearLogin was called on the receiver's own thread, so the signal is
    // delivered directly.
    EXPECT_EQ(shownType, TradingLoginState::LoginType_None);

    // The engines' old switch keeps working.
    TradingLoginState::setLoggedIn(true);
    EXPECT_TRUE(TradingLoginState::isLoggedIn());
    TradingLoginState::setLoggedIn(false);
    EXPECT_FALSE(TradingLoginState::isLoggedIn());
}

// Either kind of login is a login for every reader; the user name of a
// multi-account login is the main account name its accounts are stored under.
TEST(TradingLoginStateTest, EitherKindOfLoginIsALogin)
{
    struct Case {
        int type;
        // Whether setLoginInfo takes the type; if not, the earlier login stays.
        bool stored;
        bool loggedIn;
    };
    const Case cases[] = {
        {TradingLoginState::LoginType_None, true, false},
        {TradingLoginState::LoginType_SingleAccount, true, true},
        {TradingLoginState::LoginType_MultiAccount, true, true},
        {3, false, false},
        {-1, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(TradingLoginState::meansLoggedIn(c.type), c.loggedIn);
        // Gives every case a known login to replace, so a refused type shows by leaving trader1 in
        // place.
        TradingLoginState::setLoginInfo(QStringLiteral("trader1"), TradingLoginState::LoginType_MultiAccount);
        TradingLoginState::setLoginInfo(QStringLiteral("880001"), c.type);
        EXPECT_EQ(TradingLoginState::loginType(), c.stored ? c.type : TradingLoginState::LoginType_MultiAccount);
        // For type 3 meansLoggedIn is false, yet isLoggedIn stays true because the multi-account
        // login was kept.
        EXPECT_EQ(TradingLoginState::isLoggedIn(), c.stored ? c.loggedIn : true);
        // Three outcomes: a refused type keeps trader1, a stored login takes 880001, and the
        // stored type None leaves the name empty although 880001 was passed.
        const QString name = !c.stored ? QStringLiteral("trader1") : c.loggedIn ? QStringLiteral("880001") : QString();
        EXPECT_EQ(TradingLoginState::loginUserName(), name);
    }
    TradingLoginState::clearLogin();
}
