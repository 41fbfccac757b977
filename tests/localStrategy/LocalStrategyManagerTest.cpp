#include "localStrategy/LocalStrategyManager.h"
#include "localStrategy/straIceBerg.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCCallbackWrapper.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/WaitFor.h"
#include "util/LogManager.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>

#include <atomic>
#include <deque>
#include <mutex>

namespace {
// A manager of its own over its own trader data, with reference data, quote
// registrations and order placement the test controls. Without own threads
// the test runs every step itself.
class LocalStrategyManagerTest : public ::testing::Test
{
public:
    explicit LocalStrategyManagerTest(bool ownThreads = false)
    {
        qRegisterMetaType<LogManagerData>("LogManagerData");
        QObject::connect(LogManager::instance(), &LogManager::logReceived, &logContext,
                         [this](LogManagerData data) { shownLogs << data.text; });
        instrument.instrumentID = QStringLiteral("rb2405");
        instrument.priceTick = 1;
        instrument.maxLimitOrderVolume = 100;
        product.productID = QStringLiteral("rb");
        product.tradeStatus = 2;
        AccountModel account;
        account.id = 7;
        account.accountName = QStringLiteral("acc7");
        traderData.addAccount(account);
        traderData.slotLOCTraderStatusChanged(QStringLiteral("7"), TraderStatus_Normal);

        LocalStrategyManager::Services services;
        services.traderData = &traderData;
        services.engine = &engine;
        services.findInstrument = [this](const QString &id) -> std::optional<InstrumentModel> {
            if (hasInstrument && id == instrument.instrumentID)
                return instrument;
            return std::nullopt;
        };
        services.findProduct = [this](const InstrumentModel &) -> std::optional<ProductModel> {
            if (hasProduct)
                return product;
            return std::nullopt;
        };
        services.registerQuotes = [this](IQuoteDataListener *, const QStringList &added, const QStringList &stale,
                                         const QStringList &) {
            registrations << QStringLiteral("+%1 -%2").arg(added.join(','), stale.join(','));
        };
        // The completion comes back on the requesting thread, as the trade
        // engine's does.
        services.placeOrder = [this](const strategyOrder &order, LOCTradeCommandCallback callback) {
            auto *command = new LOCTradeCommandBase;
            LOCCallbackWrapper::attach(command, std::move(callback));
            std::lock_guard<std::mutex> lock(placedMutex);
            placed.append(order);
            pending.push_back(command);
            return keyOf(order.orderNo);
        };
        services.randomSource = [] { return 0u; };
        services.brokerDay = [this](const QString &) { return brokerDay.load(); };
        services.loggedOut = [this](const QString &) { return accountLoggedOut.load(); };
        services.ownThreads = ownThreads;
        manager = std::make_unique<LocalStrategyManager>(services);
        manager->init();
    }

    ~LocalStrategyManagerTest() override
    {
        // Completions the test never gave still hold their strategies' threads.
        while (pendingCount() > 0)
            complete(0);
        manager.reset();
    }

    StrategyModel iceberg(const QString &type = QStringLiteral("随机冰山"), const QString &param = QStringLiteral("2;2;对"))
    {
        StrategyModel model;
        model.strategyType = type;
        model.param = param;
        model.order.instrumentId = QStringLiteral("rb2405");
        model.order.accountKey = QStringLiteral("7");
        model.order.accountName = QStringLiteral("acc7");
        model.order.volume = 4;
        return model;
    }

    void pushQuote()
    {
        InstrumentQuoteModel quote;
        quote.instrumentID = QStringLiteral("rb2405");
        quote.askPrice1 = 3501;
        quote.bidPrice1 = 3499;
        manager->onSimpleQuotePushed(quote);
    }

    // Completes the oldest placed order on the thread that placed it.
    void complete(int result)
    {
        LOCTradeCommandBase *command = nullptr;
        {
            std::lock_guard<std::mutex> lock(placedMutex);
            command = pending.front();
            pending.pop_front();
        }
        command->result = result;
        command->callbackWrapper->complete();
    }

    // The key the returns of an order placed in this terminal's session carry.
    static QString keyOf(int orderRef) { return QStringLiteral("1|1|%1").arg(orderRef, 12, 10, QLatin1Char('0')); }

    QList<strategyOrder> placedOrders()
    {
        std::lock_guard<std::mutex> lock(placedMutex);
        return placed;
    }

    size_t pendingCount()
    {
        std::lock_guard<std::mutex> lock(placedMutex);
        return pending.size();
    }

    bool shown(const QString &text)
    {
        return waitFor([&] { return shownLogs.filter(text).size() > 0; }, 3000);
    }

    bool strategyLogged(int id, const QString &text)
    {
        return waitFor([&] {
            BaseStrategy *strategy = manager->strategyById(id);
            return strategy && !strategy->modelCopy().logs.filter(text).isEmpty();
        });
    }

    QObject logContext;
    QStringList shownLogs;
    std::atomic<int> brokerDay{20261214};
    std::atomic<bool> accountLoggedOut{false};
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    TraderDataManager traderData{&engine, &risk};
    InstrumentModel instrument;
    ProductModel product;
    bool hasInstrument = true;
    bool hasProduct = true;
    QStringList registrations;
    // Placed on the strategies' threads, read and completed on the test's.
    std::mutex placedMutex;
    QList<strategyOrder> placed;
    std::deque<LOCTradeCommandBase *> pending;
    std::unique_ptr<LocalStrategyManager> manager;
};
} // namespace

TEST_F(LocalStrategyManagerTest, RefusedAdditionsLeaveNoStrategy)
{
    const struct
    {
        bool instrument;
        bool product;
        QString account;
        QString message;
    } cases[] = {
        {false, true, "7", "策略添加失败：交易合约不存在"},
        {true, false, "7", "策略添加失败：交易品种不存在"},
        {true, true, "8", "策略添加失败：交易账号不存在"},
    };
    for (const auto &c : cases) {
        hasInstrument = c.instrument;
        hasProduct = c.product;
        StrategyModel model = iceberg();
        model.order.accountKey = c.account;
        manager->addStrategy(model);
        EXPECT_TRUE(shown(c.message)) << c.message.toStdString();
    }
    hasInstrument = hasProduct = true;
    manager->addStrategy(iceberg(QStringLiteral("其他")));
    EXPECT_TRUE(manager->strategyModels().isEmpty());
    // Every attempt used an id.
    manager->addStrategy(iceberg());
    ASSERT_EQ(manager->strategyModels().size(), 1);
    EXPECT_EQ(manager->strategyModels()[0].id, 4);
    EXPECT_EQ(manager->strategyModels()[0].status, StrategyStatus_Running);
}

TEST_F(LocalStrategyManagerTest, RefusedParametersLeaveAStrategyThatNeverStarts)
{
    manager->addStrategy(iceberg(QStringLiteral("随机冰山"), QStringLiteral("2;0;对")));
    EXPECT_TRUE(shown(QStringLiteral("策略提交失败，清检查参数是否正确！")));
    ASSERT_EQ(manager->strategyModels().size(), 1);
    EXPECT_EQ(manager->strategyModels()[0].status, StrategyStatus_NotStarted);
    EXPECT_TRUE(registrations.isEmpty());
}

TEST_F(LocalStrategyManagerTest, OrderChecksStopTheStrategyWithTheirReason)
{
    const struct
    {
        std::function<void(LocalStrategyManagerTest &)> arrange;
        QString reason;
    } cases[] = {
        {[](LocalStrategyManagerTest &t) {
             t.traderData.slotLOCTraderStatusChanged(QStringLiteral("7"), TraderStatus_Disconnected);
         },
         "交易状态异常，停止策略"},
        {[](LocalStrategyManagerTest &t) {
             t.traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("7"), LOCSettlementInfoConfirm(), true);
         },
         "交易账号未确认结算单，停止策略"},
        {[](LocalStrategyManagerTest &t) { t.hasProduct = false; }, "无法获取基础信息，停止策略"},
        {[](LocalStrategyManagerTest &t) { t.product.tradeStatus = 1; }, "非交易时间，停止策略"},
    };
    int id = 0;
    for (const auto &c : cases) {
        traderData.slotLOCTraderStatusChanged(QStringLiteral("7"), TraderStatus_Normal);
        traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("7"), LOCSettlementInfoConfirm(), false);
        hasProduct = true;
        product.tradeStatus = 2;
        manager->addStrategy(iceberg());
        pushQuote();
        c.arrange(*this);
        manager->strategyById(id)->step();
        EXPECT_TRUE(strategyLogged(id, c.reason)) << c.reason.toStdString();
        EXPECT_EQ(manager->strategyById(id)->status(), StrategyStatus_Stopped);
        ++id;
    }
    EXPECT_TRUE(placedOrders().isEmpty());
}

// The duplicate guard judges a strategy's new lots as it judges a trader's
// orders: the same order again within the window is refused and stops the
// strategy, whose row says which rule refused it. The lots of its own order whose cancel was confirmed, sent in
// that order's place, are no repeat, however alike.
TEST_F(LocalStrategyManagerTest, TheDuplicateGuardJudgesNewLotsNotReplacements)
{
    using Send = IStrategyContext::Send;
    const struct
    {
        Send first;
        Send second;
        bool secondPlaced;
    } cases[] = {
        {Send::NewLots, Send::NewLots, false},
        {Send::NewLots, Send::Replacement, true},
        {Send::Replacement, Send::Replacement, true},
    };
    risk.openRepeatInterval = RiskSettingManager::defaultRepeatInterval;
    // Every order within the window, however slow the machine.
    traderData.setClock([] { return qint64(1800000000000); });
    int id = 0;
    for (const auto &c : cases) {
        manager->addStrategy(iceberg());
        strategyOrder order = iceberg().order;
        order.price = 3400 + id;
        order.volume = 1;
        order.orderNo = 700 + 2 * id;
        EXPECT_FALSE(manager->placeOrder(id, order, c.first).isEmpty()) << id;
        ++order.orderNo;
        EXPECT_EQ(!manager->placeOrder(id, order, c.second).isEmpty(), c.secondPlaced) << id;
        if (!c.secondPlaced) {
            EXPECT_TRUE(strategyLogged(id, QStringLiteral("风控：账号禁止报单，停止策略"))) << id;
            // Then, last on its row, the rule that refused and the order it
            // took this one for.
            const QString rule =
                QStringLiteral("重复报单检查拒绝了此次报单：账号acc7 rb2405 买 开仓 价格%1 1手，与%2报出的相同委托重复，未报出")
                    .arg(3400 + id)
                    .arg(QDateTime::fromMSecsSinceEpoch(1800000000000).toString(QStringLiteral("HH:mm:ss.zzz")));
            EXPECT_TRUE(strategyLogged(id, rule)) << id;
            EXPECT_TRUE(manager->strategyById(id)->modelCopy().logs.last().endsWith(rule))
                << manager->strategyById(id)->modelCopy().logs.join('\n').toStdString();
        }
        ++id;
    }
    while (pendingCount() > 0)
        complete(0);
    EXPECT_EQ(placedOrders().size(), 5);
    EXPECT_EQ(manager->strategyById(1)->status(), StrategyStatus_Running);
    EXPECT_EQ(manager->strategyById(2)->status(), StrategyStatus_Running);
}

TEST_F(LocalStrategyManagerTest, PlacedOrderFailureAndOrderErrorsStopTheirStrategy)
{
    manager->addStrategy(iceberg());
    manager->addStrategy(iceberg());
    pushQuote();
    manager->strategyById(0)->step();
    manager->strategyById(1)->step();
    const QList<strategyOrder> sent = placedOrders();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].price, 3501);
    EXPECT_EQ(sent[0].volume, 2);
    EXPECT_TRUE(shown(QStringLiteral("策略报单：%1 ; rb2405 3501 48 48 2 手 账号：acc7").arg(sent[0].orderNo)));

    // The trade engine found no unit for the account: the client refused it.
    complete(-2);
    EXPECT_TRUE(strategyLogged(0, QStringLiteral("策略报单未发出，客户端拒绝：未能找到该账户，停止策略")));
    EXPECT_TRUE(shown(QStringLiteral("策略报单未发出，客户端拒绝：未能找到该账户")));
    // The refused order was never placed: nothing of it is awaited.
    EXPECT_TRUE(waitFor([&] { return manager->strategyById(0)->finished.load(); }));

    // Errors of orders the manager did not send (another session's order
    // with a strategy's reference among them), or of a stopped strategy,
    // change nothing; an error of a running strategy's order stops it.
    LOCOrderModel order;
    const auto refused = [&](int orderRef, const QString &key, int errorId, const QString &text) {
        order.orderRef = orderRef;
        order.orderKey = key;
        manager->orderError(traderData.getAccount(QStringLiteral("7")), TradeOrderErrorSourceType(0), errorId, text,
                            order);
    };
    refused(12345, keyOf(12345), 1, QStringLiteral("x"));
    refused(sent[0].orderNo, keyOf(sent[0].orderNo), 1, QStringLiteral("x"));
    refused(sent[1].orderNo, QStringLiteral("2|1|%1").arg(sent[1].orderNo, 12, 10, QLatin1Char('0')), 1,
            QStringLiteral("x"));
    EXPECT_EQ(manager->strategyById(1)->status(), StrategyStatus_Running);
    refused(sent[1].orderNo, keyOf(sent[1].orderNo), 30, QStringLiteral("资金不足"));
    EXPECT_TRUE(strategyLogged(1, QStringLiteral("%1 报单错误:资金不足 ,停止策略：").arg(sent[1].orderNo)));
}

// An order the client refused itself says so and why, in the strategy's
// log too, where the order stands as submitted: that order is said refused
// after it. One refused with a code the client does not give itself reads
// as the server's.
TEST_F(LocalStrategyManagerTest, PlacedOrderRefusalsSayWhoRefusedThem)
{
    const struct
    {
        int result;
        QString stopReason;
        QString shownText;
        const char *orderLine;
    } cases[] = {
        {-5, "策略报单未发出，客户端拒绝：核算单尚未确认，停止策略", "策略报单未发出，客户端拒绝：核算单尚未确认",
         "策略报单%1未发出，客户端拒绝：核算单尚未确认"},
        {31, "策略报单时，下单时返回了服务器端错误，停止策略", "策略报单时，下单时返回了服务器端错误，无法识别的错误代码:31",
         nullptr},
    };
    int id = 0;
    for (const auto &c : cases) {
        manager->addStrategy(iceberg());
        pushQuote();
        manager->strategyById(id)->step();
        ASSERT_EQ(pendingCount(), 1u);
        const int orderNo = placedOrders().last().orderNo;
        complete(c.result);
        EXPECT_TRUE(strategyLogged(id, c.stopReason)) << c.result;
        EXPECT_TRUE(shown(c.shownText)) << c.result;
        EXPECT_EQ(shownLogs.filter(QStringLiteral("服务器端错误")).isEmpty(), c.result == -5) << c.result;
        const QStringList logs = manager->strategyById(id)->modelCopy().logs;
        const int submitted = logs.indexOf(QRegularExpression(QStringLiteral(".*策略提交报单：委托编号:%1,.*").arg(orderNo)));
        EXPECT_GE(submitted, 0) << c.result;
        const int refusal = logs.indexOf(QRegularExpression(QStringLiteral(".*策略报单%1未发出.*").arg(orderNo)));
        if (c.orderLine) {
            ASSERT_GT(refusal, submitted) << c.result;
            EXPECT_TRUE(logs.at(refusal).endsWith(QString::fromUtf8(c.orderLine).arg(orderNo))) << c.result;
        } else {
            EXPECT_EQ(refusal, -1) << c.result;
        }
        ++id;
    }
}

// A strategy stopped with its child working follows it until its account
// logs out or is removed: the table timer's first turn after that tells it,
// and it lets go with the reason on its row; the next turn lets go of it. A
// link the broker dropped keeps it, turn after turn.
TEST_F(LocalStrategyManagerTest, AStrategyLetsGoWithinTwoTableTurnsOfItsAccountsLogout)
{
    QList<StrategyModel> updates;
    QObject::connect(manager.get(), &LocalStrategyManager::signalUpdateTableWidget, &logContext,
                     [&](StrategyModel model) { updates << model; });
    const struct
    {
        const char *name;
        std::function<void(LocalStrategyManagerTest &)> leave;
        const char *line;
    } cases[] = {
        {"dropped",
         [](LocalStrategyManagerTest &t) {
             t.traderData.slotLOCTraderStatusChanged(QStringLiteral("7"), TraderStatus_Disconnected);
         },
         nullptr},
        {"logged out",
         [](LocalStrategyManagerTest &t) {
             t.traderData.slotLOCTraderStatusChanged(QStringLiteral("7"), TraderStatus_Disconnected);
             t.accountLoggedOut = true;
         },
         "交易账户已退出登录：策略的1笔委托仍未结束，留在市场中：委托%1（价格3501，未成交2手），"
         "其成交不再计入进度，最终进度：0/4"},
        {"removed",
         [](LocalStrategyManagerTest &t) {
             t.traderData.slotLOCTraderStatusChanged(QStringLiteral("7"), TraderStatus_Disconnected);
             EXPECT_TRUE(t.traderData.deleteAccount(t.traderData.getAccount(QStringLiteral("7"))->account));
         },
         "交易账户已删除：策略的1笔委托仍未结束，留在市场中：委托%1（价格3501，未成交2手），"
         "其成交不再计入进度，最终进度：0/4"},
    };
    int id = 0;
    for (const auto &c : cases) {
        accountLoggedOut = false;
        traderData.slotLOCTraderStatusChanged(QStringLiteral("7"), TraderStatus_Normal);
        manager->addStrategy(iceberg());
        pushQuote();
        BaseStrategy *strategy = manager->strategyById(id);
        strategy->step();
        ASSERT_EQ(placedOrders().size(), id + 1) << c.name;
        complete(0);
        emit manager->signalchangeStatus(id, StrategyStatus_Stop);
        ASSERT_TRUE(strategyLogged(id, QStringLiteral("策略停止时仍有1笔委托未结束"))) << c.name;
        manager->tableTurn();
        c.leave(*this);
        EXPECT_FALSE(strategy->finished.load()) << c.name;

        manager->tableTurn();
        if (!c.line) {
            manager->tableTurn();
            manager->tableTurn();
            EXPECT_EQ(manager->strategyById(id), strategy) << c.name;
            EXPECT_FALSE(strategy->finished.load()) << c.name;
            ++id;
            continue;
        }
        EXPECT_TRUE(strategy->finished.load()) << c.name;
        EXPECT_EQ(manager->strategyById(id), strategy) << c.name;
        manager->tableTurn();
        EXPECT_EQ(manager->strategyById(id), nullptr) << c.name;
        ASSERT_FALSE(updates.isEmpty()) << c.name;
        EXPECT_EQ(updates.last().id, id) << c.name;
        const QString line = QString::fromUtf8(c.line).arg(placedOrders().at(id).orderNo);
        EXPECT_TRUE(updates.last().logs.last().endsWith(line))
            << c.name << ": " << updates.last().logs.last().toStdString();
        ++id;
    }
}

// The trade engine's word on an account's login: an account whose unit is
// gone (the unit check drops every disconnected unit outside the trading
// hours, or its restart was never asked again) has logged out, as has one the trader
// stopped; its strategies let go rather than wait for it for good.
TEST_F(LocalStrategyManagerTest, AnAccountWithoutAUnitThatIsNotToComeBackHasLoggedOut)
{
    EXPECT_EQ(engine.findUnit(QStringLiteral("7")), nullptr);
    EXPECT_FALSE(engine.comesBack(QStringLiteral("7")));
    EXPECT_TRUE(LocalStrategyManager::loggedOutAt(engine, QStringLiteral("7")));
}

TEST_F(LocalStrategyManagerTest, PauseAndResumeChangeTheQuoteRegistration)
{
    manager->addStrategy(iceberg());
    EXPECT_EQ(registrations, QStringList{"+rb2405 -"});
    pushQuote();
    EXPECT_EQ(manager->getLatestQuote(QStringLiteral("rb2405")).askPrice1, 3501.0f);

    emit manager->signalchangeStatus(0, StrategyStatus_Pause);
    EXPECT_EQ(manager->strategyById(0)->status(), StrategyStatus_Paused);
    EXPECT_EQ(registrations.last(), QStringLiteral("+ -rb2405"));
    EXPECT_TRUE(manager->heldQuoteIds().isEmpty());
    pushQuote();
    EXPECT_TRUE(manager->getLatestQuote(QStringLiteral("rb2405")).instrumentID.isEmpty());

    emit manager->signalchangeStatus(0, StrategyStatus_Run);
    EXPECT_EQ(manager->strategyById(0)->status(), StrategyStatus_Running);
    EXPECT_EQ(registrations.last(), QStringLiteral("+rb2405 -"));

    // A paused strategy is stopped without being resumed first.
    emit manager->signalchangeStatus(0, StrategyStatus_Pause);
    EXPECT_EQ(manager->strategyById(0)->status(), StrategyStatus_Paused);
    emit manager->signalchangeStatus(0, StrategyStatus_Stop);
    EXPECT_TRUE(waitFor([&] { return manager->strategyById(0)->status() == StrategyStatus_Stopped; }));
}

namespace {
class LocalStrategyManagerThreadTest : public LocalStrategyManagerTest
{
protected:
    LocalStrategyManagerThreadTest() : LocalStrategyManagerTest(true) {}
};
} // namespace

// On their own threads: the strategy steps, its order reaches the manager's
// checks, the fills finish it, and the table timer deletes it after its
// thread has ended.
TEST_F(LocalStrategyManagerThreadTest, FinishedStrategyIsDeletedAfterItsThreadEnds)
{
    QList<StrategyModel> updates;
    QObject::connect(manager.get(), &LocalStrategyManager::signalUpdateTableWidget, &logContext,
                     [&](StrategyModel model) { updates << model; });
    emit manager->signalStartStrategyThread();
    StrategyModel model = iceberg();
    model.order.volume = 2;
    manager->addStrategy(model);
    ASSERT_TRUE(waitFor([&] { return manager->heldQuoteIds() == QStringList{"rb2405"}; }));
    pushQuote();
    ASSERT_TRUE(waitFor([&] { return !placedOrders().isEmpty(); }));
    QPointer<BaseStrategy> strategy = manager->strategyById(0);
    complete(0);
    LOCOrderModel order;
    order.orderRef = placedOrders()[0].orderNo;
    order.orderKey = keyOf(order.orderRef);
    order.tradeId = QStringLiteral("7");
    order.volume = 2;
    order.status = LOCTradeOrderStatusType_AllTraded;
    traderData.slotLOCTraderOrderUpdate(QStringLiteral("7"), order, OrderModelChangeType(2));
    LOCTradeModel trade;
    trade.orderKey = order.orderKey;
    trade.volume = 2;
    trade.tradeIdOfFill = QStringLiteral("t1");
    traderData.slotLOCTraderTrade(QStringLiteral("7"), trade);
    ASSERT_TRUE(waitFor([&] { return strategy.isNull(); }, 15000));
    EXPECT_TRUE(manager->strategyModels().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !updates.isEmpty() && updates.last().status == StrategyStatus_Finished; }));
    EXPECT_EQ(updates.last().tradedVolume, 2);
    EXPECT_TRUE(waitFor([&] { return manager->heldQuoteIds().isEmpty(); }));
}

// What the manager hands the strategies with an account's new trading day:
// the keys of the orders reported on the day before, and whether the
// account stayed logged in from its last login's list to the change, so
// that those reports are all there were. A login's list of the day that
// lacks an order reported on it is told as it comes (the broker lost it);
// a login of a later day lists none of the day before, which the change
// tells of instead.
TEST_F(LocalStrategyManagerTest, TheDayChangeSaysWhetherTheAccountWasWatchedThrough)
{
    std::vector<QStringList> unlisted;
    QObject::connect(manager.get(), &LocalStrategyManager::signalOrdersUnlisted, manager.get(),
                     [&unlisted](QString, QStringList orders) { unlisted.push_back(orders); },
                     Qt::DirectConnection);
    struct Told {
        QString day;
        QStringList orders;
        bool watched;
    };
    std::vector<Told> told;
    QObject::connect(manager.get(), &LocalStrategyManager::signalTradingDayChanged, manager.get(),
                     [&told](QString, QString day, QStringList orders, bool watched) {
                         orders.sort();
                         told.push_back({day, orders, watched});
                     },
                     Qt::DirectConnection);
    const auto order = [](const char *key) {
        LOCOrderModel model;
        model.orderKey = QString::fromLatin1(key);
        model.instrumentId = QStringLiteral("rb2405");
        model.status = LOCTradeOrderStatusType_NoTrade;
        return model;
    };
    const auto login = [&](int day, QList<LOCOrderModel> listed) {
        brokerDay = day;
        traderData.slotLOCTraderStatusChanged(QStringLiteral("7"), TraderStatus_LoggingIn);
        traderData.slotLOCTraderStatusChanged(QStringLiteral("7"), TraderStatus_Normal);
        traderData.slotLOCTraderOrderInit(QStringLiteral("7"), listed);
    };
    const auto drop = [&] { traderData.slotLOCTraderStatusChanged(QStringLiteral("7"), TraderStatus_Disconnected); };
    const auto change = [&](int day) {
        brokerDay = day;
        traderData.slotLOCTraderTradingDayChanged(QStringLiteral("7"), QString::number(day), LOCNewDayBook());
    };
    const auto live = [&](const char *key) {
        traderData.slotLOCTraderOrderUpdate(QStringLiteral("7"), order(key), ORDER_MODEL_CHANGE_TYPE_ADD);
    };

    login(20261214, {order("1|1|1")});
    live("1|1|2");
    drop();
    login(20261214, {order("1|1|1")});
    ASSERT_EQ(unlisted.size(), 1u);
    EXPECT_EQ(unlisted[0], QStringList{"1|1|2"});
    // The engine keeps what the client knew of an order its broker's list
    // lacks, ended by inference: the list lacks it all the same.
    live("1|1|4");
    drop();
    LOCOrderModel inferred = order("1|1|4");
    inferred.status = LOCTradeOrderStatusType_Canceled;
    inferred.endInferred = true;
    login(20261214, {order("1|1|1"), inferred});
    ASSERT_EQ(unlisted.size(), 2u);
    EXPECT_TRUE(unlisted[1].contains("1|1|4")) << unlisted[1].join(' ').toStdString();
    EXPECT_FALSE(unlisted[1].contains("1|1|1"));
    change(20261215);
    // A login of the same day between the day's reports and the change.
    live("1|1|3");
    drop();
    login(20261215, {order("1|1|3")});
    change(20261216);
    // A login of the new day that tells the day first, and one that tells
    // it after its list.
    drop();
    login(20261216, {});
    drop();
    brokerDay = 20261217;
    traderData.slotLOCTraderStatusChanged(QStringLiteral("7"), TraderStatus_Normal);
    change(20261217);
    traderData.slotLOCTraderOrderInit(QStringLiteral("7"), {order("1|1|9")});
    drop();
    login(20261218, {order("1|1|10")});
    change(20261218);

    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[0].day, QStringLiteral("20261215"));
    EXPECT_EQ(told[0].orders, (QStringList{"1|1|1", "1|1|2", "1|1|4"}));
    EXPECT_TRUE(told[0].watched);
    EXPECT_EQ(told[1].orders, QStringList{"1|1|3"});
    EXPECT_TRUE(told[1].watched);
    EXPECT_TRUE(told[2].orders.isEmpty());
    EXPECT_FALSE(told[2].watched);
    EXPECT_EQ(told[3].orders, (QStringList{"1|1|10", "1|1|9"}));
    EXPECT_FALSE(told[3].watched);
    EXPECT_EQ(unlisted.size(), 2u);
}
