#pragma once

#include "localctp/localunit/LOCCallbackWrapper.h"
#include "manager/market/IQuoteDataListener.h"
#include "manager/market/MarketManager.h"
#include "manager/market/QuoteRegistType.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/LocalCondOrderState.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/OrderModelChangeType.h"
#include "model/QuoteServerStatusModel.h"
#include "util/ThreadedManager.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class LOCTradeProcessManager;
class MarketInstrumentManager;
class MarketProductManager;
class QTimer;
class TraderDataManager;
template <class T>
class SingletonHolder;

// Engine of the price-conditional orders ("价格条件单"): keeps every working
// order (plain conditional orders and the stop-loss / take-profit orders of
// positions), stores them in the LocalPriceCond table, keeps the quote
// registration equal to their instruments, evaluates every quote, fires the
// orders whose condition held, trims automatic stop orders to a shrinking
// position and expires orders when the trading day changes.
//
// Threads: instance() and init() run on the GUI thread; after init every slot
// runs on the engine's own thread, one at a time, so the working list needs
// no lock. onSimpleQuotePushed runs on the market-data thread (or on a
// registering thread) and only hands the quote over. Producers on other
// threads emit the signals, which hand their arguments to the engine's thread
// in emission order; deleteLocalPriceCondOrderModelbyIns blocks its caller
// until the engine has trimmed. Accounts are read through TraderDataManager's
// copying operations, reference data through the managers' locked getters,
// and the database through the engine thread's own connection.
//
// An order is marked triggered only once the trade engine accepted its
// request; a refused request leaves it working. While a request is in
// flight the order and the other half of its stop pair are not evaluated.
class LocalPriceCondOrderManager : public ThreadedManager, public IQuoteDataListener
{
    Q_OBJECT

public:
    using QuoteRegistrar = std::function<bool(IQuoteDataListener *, QuoteRegistType, bool, QStringList,
                                              MarketManager::RegistCallback)>;
    using OrderInsert = std::function<void(const QString &tradeId, const QString &instrumentId,
                                           LOCTradeDirectionType, LOCTradeOffsetType, double price, int volume,
                                           int orderRef, LOCTradeOrderPriceType, LOCTradeHedgeType,
                                           LOCTradeCommandCallback)>;
    using OrderAction = std::function<void(const QString &tradeId, const QString &orderKey,
                                           LOCTradeCommandCallback)>;

    // What the engine works with. Empty members are the process-wide
    // managers; tests give their own.
    struct Services {
        MarketInstrumentManager *instruments = nullptr;
        MarketProductManager *products = nullptr;
        TraderDataManager *traders = nullptr;
        // Source of the order, cancel and error reports a cancel-first
        // order waits for; its reqOrderInsert / reqOrderAction unless
        // insert / cancel are given.
        LOCTradeProcessManager *tradeEngine = nullptr;
        // Source of the trading-day reports and, unless registrar /
        // tradingDay are given, of registrations and the trading day.
        MarketManager *market = nullptr;
        QuoteRegistrar registrar;
        std::function<QString()> tradingDay;
        OrderInsert insert;
        OrderAction cancel;
        std::function<bool()> loggedIn;
        // How long an order whose same-side working orders are cancelled
        // first waits for their cancellation before it is sent anyway.
        int cancelWaitMs = 3000;
    };

    static LocalPriceCondOrderManager *instance();

    explicit LocalPriceCondOrderManager(Services services);
    // Stops the engine's thread; an engine given its own market-data source
    // or registrar deregisters from it.
    ~LocalPriceCondOrderManager() override;

    // Once: connects the signals and starts the engine's thread.
    void init();
    void startPriceCondOrderThread();
    void updateLocalPriceCondOrderModel(LocalPriceCondOrderModel model);
    // Blocks until the engine's thread has trimmed (called from another
    // thread; on the engine's own thread it trims at once).
    void deleteLocalPriceCondOrderModelbyIns(QString accountId, QString instrumentId, int volume,
                                             LOCTradeHedgeType hedge, LOCTradeDirectionType direction);
    // Makes the automatic stop orders (isStopLossProfit 1) of that account,
    // instrument and closing direction the wanted ones, in one step on the
    // engine's thread; blocks like the trim. A working order of the same
    // offset and side (stop-loss or take-profit) is rewritten in place
    // rather than deleted and inserted anew, so rebuilding the stops of a
    // changed position leaves no dead rows behind, and a moving stop keeps
    // its watermark and never moves back. Orders left over are deleted,
    // wanted orders without a match added.
    void replaceAutoStopOrders(QString accountId, QString instrumentId, LOCTradeDirectionType direction,
                               QList<LocalPriceCondOrderModel> wanted);

    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override;

signals:
    void signalStartPriceCondOrder();
    void signalInstrumentSimpleQuoteReceived(InstrumentQuoteModel quote);
    void signalInitTableWidget(QList<LocalPriceCondOrderModel> orders);
    void signalAddPriceCondOrder(LocalPriceCondOrderModel order);
    void signalAddLocalPriceCondOrderModel(LocalPriceCondOrderModel order);
    void signalUpdatePriceCondOrder(LocalPriceCondOrderModel order);
    void signalUpdateLocalPriceCondOrderModel(LocalPriceCondOrderModel order);
    void signalDeletePriceCondOrder(int id);
    void signalDeleteLocalPriceCondOrderModel(int id);
    // Has no receiver: the day change expires the orders.
    void signalClearOutofDataLocalPriceCondOrderModel();
    void signaldeleteLocalPriceCondOrderModelbyIns(QString accountId, QString instrumentId, int volume,
                                                   LOCTradeHedgeType hedge, LOCTradeDirectionType direction);
    void signalStatePriceCondOrder(int id, LocalCondOrderState state, QString text);

public slots:
    void slotStartPriceCondOrder();
    void addLocalPriceCondOrderModelSlot(LocalPriceCondOrderModel order);
    void updateLocalPriceCondOrderModelSlot(LocalPriceCondOrderModel order);
    void deleteLocalPriceCondOrderModelSlot(int id);
    void clearOutofdateLocalPriceCondOrderModelSlot(QuoteServerStatusModel status);
    void deleteLocalPriceCondOrderModelbyInsSlot(QString accountId, QString instrumentId, int volume,
                                                 LOCTradeHedgeType hedge, LOCTradeDirectionType direction);
    void slotInstrumentSimpleQuoteReceived(InstrumentQuoteModel quote);

    // Reports of the trade engine that end a cancel-first order's wait.
    void slotLOCTraderOrderUpdate(QString tradeId, LOCOrderModel order, OrderModelChangeType changeType);
    void slotLOCTraderOrderAction(QString tradeId, LOCOrderModel order);
    void slotLOCTraderOrderError(QString tradeId, LOCRtnErrOrderType errType, int errorId, QString errorMsg,
                                 LOCOrderModel order);

private:
    friend class SingletonHolder<LocalPriceCondOrderManager>;

    // What other threads hand to the engine's thread. Shared with the
    // connections, which may still be running on another thread while the
    // engine goes: they then find it closed.
    struct Inbox {
        std::mutex mutex;
        std::deque<std::function<void()>> tasks;
        bool closed = false;
    };

    // Hands a task to the engine's thread from any thread; tasks run in the
    // order handed, none once the engine is closing. The arguments cross
    // under the inbox's mutex rather than inside Qt's event queue, so a race
    // detector sees the hand-over.
    void post(std::function<void()> task);
    static void postTo(const std::shared_ptr<Inbox> &box, LocalPriceCondOrderManager *engine,
                       std::function<void()> task);
    // Runs the tasks handed over so far (engine's thread).
    Q_INVOKABLE void runInbox();

    // An order whose request is on its way: waiting for its cancels, or sent
    // and waiting for the trade engine's answer.
    struct Firing {
        LocalPriceCondOrderModel order;
        int customNo = 0;
        QSet<QString> cancelsOpen;
        QTimer *cancelWait = nullptr;
        bool sent = false;
    };

    LocalPriceCondOrderManager();

    // Runs the task on the engine's thread and waits for it; at once when
    // called there.
    void runAndWait(std::function<void()> task);
    void replaceAutoStopOrdersNow(const QString &accountId, const QString &instrumentId,
                                  LOCTradeDirectionType direction, QList<LocalPriceCondOrderModel> wanted);

    void initSetPriceCondOrderList(QList<LocalPriceCondOrderModel> stored);
    void updateQuoteRegist(const QString &dropInstrument, const QString &addInstrument);
    // Hands the priced order to the trade engine, cancels first when asked.
    void localPriceCondOrderReqOrderInsert(const QString &account, int customNo, LocalPriceCondOrderModel order,
                                           const InstrumentQuoteModel &quote);
    void sendFiring(int customNo);
    void onOrderAnswered(int customNo, int result);
    void onCancelSettled(int customNo, const QString &orderKey);
    void onCancelSettledForKey(const QString &tradeId, const QString &orderKey);
    // The engine accepted the request: state 1 stored and shown, the other
    // half of the pair deleted, the order out of the working list.
    void markTriggered(const Firing &firing);
    // Evaluation step of one working order; true when it is to fire.
    bool conditionHolds(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote,
                        const InstrumentModel &instrument);
    void moveStop(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote,
                  const InstrumentModel &instrument);
    // The instrument is the order's, found in the reference data.
    std::optional<double> firingPrice(const LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote,
                                      const InstrumentModel &instrument) const;
    bool pairInFlight(const LocalPriceCondOrderModel &order) const;
    int indexOf(int id) const;
    // Removes the working entry at index and releases its instrument.
    void takeOut(int index);
    // Whether the order has expired on trading day day.
    bool hasExpired(const LocalPriceCondOrderModel &order, int day, bool *instrumentMissing) const;
    bool write(const LocalPriceCondOrderModel &order) const;

    MarketInstrumentManager &instrumentTable() const;
    MarketProductManager &productTable() const;
    TraderDataManager &traderData() const;

    const bool pauseOldStopOrders = true;
    // Whether the destructor ends the registrations: only at a market-data
    // source the creator gave.
    const bool deregisterAtEnd;
    bool initialized = false;
    QList<LocalPriceCondOrderModel> orders;
    QStringList instruments;
    int orderSequence = 30000;

    Services services;
    const std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    // Requests in flight by custom number; ids of their orders; stop pairs
    // one of whose halves is in flight.
    QMap<int, Firing> firings;
    QSet<int> firingIds;
    QSet<QUuid> firingPairs;
};
