/*
 * Registers the program's meta types once, then checks the registration in Qt's process-wide type
 * table from several sides. Names are looked up and compared by size and by type id, a registered
 * list is iterated through QVariant, and the signals of the listed classes are walked through
 * their meta-objects to find argument types without a known name. The last test sends records from
 * a Sender on a worker thread to a Receiver on the test thread over queued connections. No manager
 * object is created, since the static meta-objects are enough for the walk.
 */
#include "MetaTypeRegistration.h"

#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localStrategy/BaseStrategy.h"
#include "localStrategy/LocalStrategyManager.h"
#include "localctp/localmanager/LOCComplicatedTradeManager.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localmanager/TradeOrderInsertTimer.h"
#include "localctp/localunit/LOCCallbackWrapper.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketConnection.h"
#include "manager/market/MarketExchangeManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TradeBrokerInfoManager.h"
#include "manager/trade/TraderDataManager.h"
#include "manager/trade/TradingLoginState.h"
#include "model/AccountModel.h"
#include "model/AutoStopLossModel.h"
#include "model/BrokerModel.h"
#include "model/GridCondModel.h"
#include "model/InstrumentDealDetailModel.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestor.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCNewDayBook.h"
#include "model/LOCOrderModel.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/LOCSettlementInfo.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"
#include "model/LocalCondOrderState.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"
#include "model/OptionInstrumentModel.h"
#include "model/OrderModelChangeType.h"
#include "model/PositionModelChangeType.h"
#include "model/PositionStrategyModel.h"
#include "model/QuoteServerStatusModel.h"
#include "model/StrategyModel.h"
#include "model/strategyOrder.h"
#include "model/StrategyStatus.h"
#include "model/TradeOrderErrorSourceType.h"
#include "model/TraderDataManagerTypes.h"
#include "model/TraderStatus.h"
#include "model/sinalKlineData.h"
#include "support/ThreadCall.h"
#include "util/LogManager.h"
#include "util/LogManagerData.h"
#include "util/PopupManage.h"

#include <QMetaMethod>
#include <QObject>
#include <QSequentialIterable>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// One expected registration: the spelling to look up and the size the type found must have.
struct NamedType {
    const char *name;
    // An int to match what QMetaType::sizeOf returns. Initialising it from sizeof in braces is
    // allowed because the value is a constant that fits.
    int size;
};

// The names the queued signals use, each with the size of the type it must
// stand for, so that a name bound to the wrong type shows up.
const NamedType registeredTypes[] = {
    {"AccountModel", sizeof(AccountModel)},
    {"QList<AccountModel>", sizeof(QList<AccountModel>)},
    {"InstrumentQuoteModel", sizeof(InstrumentQuoteModel)},
    {"InstrumentModel", sizeof(InstrumentModel)},
    {"InstrumentDealDetailModel", sizeof(InstrumentDealDetailModel)},
    {"OptionInstrumentModel", sizeof(OptionInstrumentModel)},
    {"LogDataLevel", sizeof(LogDataLevel)},
    {"LogManagerData", sizeof(LogManagerData)},
    {"QVector<int>", sizeof(QVector<int>)},
    {"BrokerModel", sizeof(BrokerModel)},
    {"MarketManager::MarketManagerStatus", sizeof(MarketManager::MarketManagerStatus)},
    {"sinalKlineData", sizeof(sinalKlineData)},
    {"QuoteServerStatusModel", sizeof(QuoteServerStatusModel)},
    {"TraderStatus", sizeof(TraderStatus)},
    {"LOCRtnErrOrderType", sizeof(LOCRtnErrOrderType)},
    {"TraderDataManager::TraderData", sizeof(TraderData)},
    {"TraderDataManager::AccountChangeType", sizeof(TraderDataManagerTypes::AccountChangeType)},
    {"PositionModelChangeType", sizeof(PositionModelChangeType)},
    {"OrderChangeType", sizeof(TraderDataManagerTypes::OrderChangeType)},
    {"TradeChangeType", sizeof(TraderDataManagerTypes::TradeChangeType)},
    {"PositionChangeType", sizeof(TraderDataManagerTypes::PositionChangeType)},
    {"LOCSettlementInfo", sizeof(LOCSettlementInfo)},
    {"LOCSettlementInfoConfirm", sizeof(LOCSettlementInfoConfirm)},
    {"QList<LOCInvestor>", sizeof(QList<LOCInvestor>)},
    {"QList<LOCInstrumentExchangeRate>", sizeof(QList<LOCInstrumentExchangeRate>)},
    {"LOCTradingAccountModel", sizeof(LOCTradingAccountModel)},
    {"LOCInvestorPositionModel", sizeof(LOCInvestorPositionModel)},
    {"QList<LOCInvestorPositionModel>", sizeof(QList<LOCInvestorPositionModel>)},
    {"OrderModelChangeType", sizeof(OrderModelChangeType)},
    {"LOCOrderModel", sizeof(LOCOrderModel)},
    {"QList<LOCOrderModel>", sizeof(QList<LOCOrderModel>)},
    {"LOCTradeModel", sizeof(LOCTradeModel)},
    {"QList<LOCTradeModel>", sizeof(QList<LOCTradeModel>)},
    {"LOCNewDayBook", sizeof(LOCNewDayBook)},
    {"AutoStopLossModel", sizeof(AutoStopLossModel)},
    {"PositionStrategyModel", sizeof(PositionStrategyModel)},
    {"LocalPriceCondOrderModel", sizeof(LocalPriceCondOrderModel)},
    {"LocalTimeCondOrderModel", sizeof(LocalTimeCondOrderModel)},
    {"QList<LocalPriceCondOrderModel>", sizeof(QList<LocalPriceCondOrderModel>)},
    {"QList<LocalTimeCondOrderModel>", sizeof(QList<LocalTimeCondOrderModel>)},
    {"GridCondModel", sizeof(GridCondModel)},
    {"QList<GridCondModel>", sizeof(QList<GridCondModel>)},
    {"LocalCondOrderState", sizeof(LocalCondOrderState)},
    {"TradeOrderErrorSourceType", sizeof(TradeOrderErrorSourceType)},
    {"StrategyStatus", sizeof(StrategyStatus)},
    {"StrategyModel", sizeof(StrategyModel)},
    {"strategyOrder", sizeof(strategyOrder)},
    {"OrderTestThresholdResult", sizeof(TraderDataManagerTypes::OrderTestThresholdResult)},
    {"OrderTestProcessingResult", sizeof(TraderDataManagerTypes::OrderTestProcessingResult)},
    {"LOCTradeDirectionType", sizeof(LOCTradeDirectionType)},
    {"LOCTradeOffsetType", sizeof(LOCTradeOffsetType)},
    {"LOCTradeHedgeType", sizeof(LOCTradeHedgeType)},
    {"QList<PositionStrategyModel>", sizeof(QList<PositionStrategyModel>)},
    {"QList<StrategyModel>", sizeof(QList<StrategyModel>)},
};

// Emits on whatever thread it lives on; the receiver lives on the test thread.
class Sender : public QObject
{
    Q_OBJECT
public:
    // Must be called on the sender's own thread for the emission to cross threads. The trades go
    // last because the receiver takes their arrival as the end of the sequence; queued events from
    // one thread to one receiver keep their order.
    void emitAll(const LogManagerData &log, const LOCOrderModel &order, const QList<LOCTradeModel> &trades)
    {
        // A queued emission copies its argument into the event through the registered type, so the
        // receiver never refers to the caller's object.
        emit logReceived(log);
        emit orderChanged(order);
        emit tradesChanged(trades);
    }

signals:
    // The parameter types are spelled as in the SIGNAL() strings of the test; string-based
    // connections match on that text.
    void logReceived(LogManagerData data);
    void orderChanged(LOCOrderModel order);
    void tradesChanged(QList<LOCTradeModel> trades);
};

// Keeps the last value of each kind that arrived. Under queued connections the slots run on the
// thread the receiver lives on, the same one that later reads the fields, so no lock is needed.
class Receiver : public QObject
{
    Q_OBJECT
public:
    LogManagerData log;
    LOCOrderModel order;
    QList<LOCTradeModel> trades;
    // Stays null until onLog has run, so a log record that never arrived also fails the thread
    // comparison.
    Qt::HANDLE logThread = nullptr;

public slots:
    void onLog(LogManagerData data)
    {
        log = data;
        // Taken inside the slot, to show where the delivery ran. A direct call would record the
        // worker's id instead.
        logThread = QThread::currentThreadId();
    }
    void onOrder(LOCOrderModel value) { order = value; }
    void onTrades(QList<LOCTradeModel> value)
    {
        trades = value;
        // Emitted after the list is stored, so whoever waits for the signal finds the three values
        // in place.
        emit allReceived();
    }

signals:
    // The trades come last; emitted on the receiver's thread.
    void allReceived();
};

class MetaTypeRegistrationTest : public ::testing::Test
{
protected:
    // GoogleTest calls this once before the first test of the fixture, so a test picked out by a
    // filter still finds the names registered.
    static void SetUpTestSuite() { registerMetaTypes(); }
};

} // namespace

// Size is a coarse check: two types of equal size, such as two QList instantiations, pass for each
// other. The alias test closes part of that gap by comparing ids.
TEST_F(MetaTypeRegistrationTest, EveryNameResolvesToATypeOfTheRightSize)
{
    for (const NamedType &type : registeredTypes) {
        SCOPED_TRACE(type.name);
        // A lookup by name alone; it registers nothing and gives 0 for a name that is not known.
        const int id = QMetaType::type(type.name);
        // Stops at the first unknown name, since a size for id 0 would say nothing. The trace
        // names the entry that failed.
        ASSERT_NE(id, 0);
        EXPECT_EQ(QMetaType::sizeOf(id), type.size);
    }
}

// Signals may spell a type through another scope or without one, and Qt looks up that very
// spelling. For example, "OrderChangeType" must lead to the id of
// TraderDataManagerTypes::OrderChangeType; a separate id would make Qt treat the two as different
// types.
TEST_F(MetaTypeRegistrationTest, AliasNamesShareTheTypesId)
{
    const struct {
        const char *name;
        // Taken from the C++ type through qMetaTypeId, so it does not depend on the spelling being
        // tested.
        int id;
    } aliases[] = {
        {"TraderDataManager::TraderData", qMetaTypeId<TraderDataManagerTypes::TraderData>()},
        {"TraderDataManager::AccountChangeType", qMetaTypeId<TraderDataManagerTypes::AccountChangeType>()},
        {"OrderChangeType", qMetaTypeId<TraderDataManagerTypes::OrderChangeType>()},
        {"TradeChangeType", qMetaTypeId<TraderDataManagerTypes::TradeChangeType>()},
        {"PositionChangeType", qMetaTypeId<TraderDataManagerTypes::PositionChangeType>()},
        {"OrderTestThresholdResult", qMetaTypeId<TraderDataManagerTypes::OrderTestThresholdResult>()},
        {"OrderTestProcessingResult", qMetaTypeId<TraderDataManagerTypes::OrderTestProcessingResult>()},
        {"QList<GridCondModel>", qMetaTypeId<QList<GridCondModel>>()},
    };
    for (const auto &alias : aliases)
        EXPECT_EQ(QMetaType::type(alias.name), alias.id) << alias.name;
}

// Code that sees just a QVariant can walk the list without knowing its element type, provided Qt
// has a sequential view for it.
TEST_F(MetaTypeRegistrationTest, RegisteredListsIterateThroughQVariant)
{
    GridCondModel first;
    first.id = 1;
    GridCondModel second;
    second.id = 2;
    const QVariant variant = QVariant::fromValue(QList<GridCondModel>{first, second});
    // Checked first because the loop needs that same view; without it there would be nothing to
    // iterate.
    ASSERT_TRUE(variant.canConvert<QVariantList>());
    QList<qint32> ids;
    // Each element arrives wrapped in a QVariant and is unwrapped again. The ids 1 and 2 must come
    // out in list order.
    for (const QVariant &item : variant.value<QSequentialIterable>())
        ids.append(item.value<GridCondModel>().id);
    EXPECT_EQ(ids, (QList<qint32>{1, 2}));
}

// Every signal of the classes that live on a thread of their own (market
// data, trading units and their manager, trader data, conditional orders,
// strategies) or are called from any thread (the log, the pop-up notices)
// may be delivered queued, which Qt can do only for argument
// types known by name. This test program registers nothing but what the
// program itself registers at start-up.
TEST_F(MetaTypeRegistrationTest, EverySignalThatCrossesThreadsCanBeQueued)
{
    // A class whose signals may be delivered queued has to be added here by hand; nothing finds it
    // automatically.
    const QMetaObject *const classes[] = {
        &MarketManager::staticMetaObject, &MarketConnection::staticMetaObject,
        &MarketInstrumentManager::staticMetaObject, &MarketProductManager::staticMetaObject,
        &MarketExchangeManager::staticMetaObject, &MarketCombinationManager::staticMetaObject,
        &LOCTradeProcessManager::staticMetaObject, &LOCComplicatedTradeManager::staticMetaObject,
        &TradeOrderInsertTimer::staticMetaObject, &LOCTradeProcessUnit::staticMetaObject,
        &LOCCallbackWrapper::staticMetaObject, &LOCTradeCommandBase::staticMetaObject,
        &TraderDataManager::staticMetaObject, &TradeAccountInfoManager::staticMetaObject,
        &TradeBrokerInfoManager::staticMetaObject, &RiskSettingManager::staticMetaObject,
        &TradingLoginState::staticMetaObject, &LocalPriceCondOrderManager::staticMetaObject,
        &LocalTimeCondOrderManager::staticMetaObject, &LocalGridCondManager::staticMetaObject,
        &LocalPositionStrategyManager::staticMetaObject, &LocalAutoStopLossManager::staticMetaObject,
        &LocalStrategyManager::staticMetaObject, &BaseStrategy::staticMetaObject,
        &LogManager::staticMetaObject, &PopupManage::staticMetaObject,
    };
    // Collects the failures instead of stopping at one, so a single run lists each argument type
    // that still needs registering.
    QStringList unknown;
    int signalCount = 0;
    for (const QMetaObject *meta : classes) {
        // methodCount() includes inherited methods, while methodOffset() is the index of the first
        // one the class declares itself. With offset 5 and count 12, indices 5 to 11 are visited.
        // Signals of a base class are therefore covered only if that base is listed too.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            // The type names are normalized: a parameter declared as const T & appears as plain T.
            // An ampersand that is left marks a non-const reference, which is what the filter
            // below looks for.
            const QMetaMethod method = meta->method(i);
            // A signal that hands a result back through a reference is
            // connected directly by design: Qt cannot queue a reference.
            if (method.methodType() != QMetaMethod::Signal
                || method.parameterTypes().join().contains('&'))
                continue;
            // Counts the signals that passed the filter, including those without parameters.
            ++signalCount;
            for (const QByteArray &type : method.parameterTypes()) {
                // The same kind of lookup by name that a string-based queued connection makes. A
                // miss is recorded as class, signature and type.
                if (QMetaType::type(type.constData()) == QMetaType::UnknownType)
                    unknown << QStringLiteral("%1::%2: %3").arg(QLatin1String(meta->className()),
                                                                QLatin1String(method.methodSignature()),
                                                                QLatin1String(type));
            }
        }
    }
    // Guards against an empty success: if the walk or its filter skipped everything, the list of
    // unknown types would be empty as well. At least 51 signals must have been examined.
    EXPECT_GT(signalCount, 50);
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MetaTypeRegistrationTest, QueuedSignalsCarryRecordsAcrossThreads)
{
    // Declared before the sender, so it is destroyed after it. A QThread must have stopped running
    // before its destructor is reached.
    QThread worker;
    Sender sender;
    // Has to happen on the thread that owns the sender now, and the sender may have no parent.
    // From here on its events belong to the worker.
    sender.moveToThread(&worker);
    Receiver receiver;
    // Connected by signature, as the signals' users across the client are:
    // delivery then depends on the names alone.
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(logReceived(LogManagerData)), &receiver,
                                 SLOT(onLog(LogManagerData)), Qt::QueuedConnection));
    // Connecting by signature with Qt::QueuedConnection fails at once when an argument type is
    // unknown, so a missing registration stops the test here, before the worker has started.
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(orderChanged(LOCOrderModel)), &receiver,
                                 SLOT(onOrder(LOCOrderModel)), Qt::QueuedConnection));
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(tradesChanged(QList<LOCTradeModel>)), &receiver,
                                 SLOT(onTrades(QList<LOCTradeModel>)), Qt::QueuedConnection));
    // Created before the worker starts, so it is already listening when the first event can
    // arrive.
    QSignalSpy received(&receiver, &Receiver::allReceived);

    LogManagerData log;
    log.level = LogLevelWarning;
    // Text outside ASCII shows that the string comes through the copy intact.
    log.text = QStringLiteral("行情连接已断开");
    log.stop = true;
    LOCOrderModel order;
    order.orderKey = QStringLiteral("1|2|3");
    order.status = LOCTradeOrderStatusType_PartTraded;
    order.volume = 5;
    LOCTradeModel trade;
    trade.tradeIdOfFill = QStringLiteral("T1");
    trade.price = 3721.5;
    // Two copies of the same fill, of which the second is then renamed: ids T1 and T2, both at
    // 3721.5. The difference makes a swapped or repeated element visible.
    QList<LOCTradeModel> trades{trade, trade};
    trades[1].tradeIdOfFill = QStringLiteral("T2");

    worker.start();
    ThreadCall::run(&sender, [&] { sender.emitAll(log, order, trades); });
    // Waiting runs an event loop on this thread, which lets the queued slots execute, for at most
    // 10 seconds. The outcome is kept rather than asserted here: a failing ASSERT would return and
    // destroy a running QThread, which aborts the program.
    const bool delivered = received.wait(10000);
    worker.quit();
    // quit() merely asks the worker's event loop to end; wait() blocks until the thread has really
    // finished.
    worker.wait();

    ASSERT_TRUE(delivered);
    // Shows that the slot ran on the test thread although the signal came from the worker.
    EXPECT_EQ(receiver.logThread, QThread::currentThreadId());
    EXPECT_EQ(receiver.log.level, LogLevelWarning);
    EXPECT_EQ(receiver.log.text, log.text);
    EXPECT_TRUE(receiver.log.stop);
    EXPECT_EQ(receiver.order.orderKey, QStringLiteral("1|2|3"));
    EXPECT_EQ(receiver.order.status, LOCTradeOrderStatusType_PartTraded);
    EXPECT_EQ(receiver.order.volume, 5);
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(receiver.trades.size(), 2);
    EXPECT_EQ(receiver.trades.at(1).tradeIdOfFill, QStringLiteral("T2"));
    EXPECT_EQ(receiver.trades.at(0).price, 3721.5);
}

#include "MetaTypeRegistrationTest.moc"
