#pragma once

#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/EngineInbox.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LocalCondOrderState.h"
#include "model/LocalTimeCondOrderModel.h"
#include "util/ThreadedManager.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QTime>
#include <QVector>

#include <functional>
#include <optional>

class QTimerEvent;

// Engine of the time-conditional orders: the waiting orders of table
// LocalTimeCond, checked every 15 s; an order whose time has come is priced
// (its own price, or a fresh quote snapshot by its price rule) and sent
// through the trade engine, and day orders expire at 16:30.
//
// Threads: instance() and init() on the GUI thread; everything else - the
// start, add, change and delete requests (through the inbox), the check timer,
// the snapshot requests (synchronous HTTP), the order insertions and their
// completion callbacks - on the manager's own thread, which alone touches the
// working list. Accounts, reference data and quotes are read through the
// owners' thread-safe accessors (copies); the database through this thread's
// own connection. An order that cannot be priced or sent stays waiting and is
// tried again at the next check.
class LocalTimeCondOrderManager : public ThreadedManager
{
    Q_OBJECT

public:
    // One snapshot answer: the result code (0 success) and its entries.
    struct SnapshotReply
    {
        int result = -1;
        QVector<QPair<QString, InstrumentQuoteModel>> quotes;
    };
    // (instrument id, overseas, backup service) -> the snapshot answer.
    using SnapshotFetch = std::function<SnapshotReply(const QString &, bool, bool)>;

    // What the engine reads and calls outside itself. Members left empty are
    // the process-wide managers, the local clock, the market-data HTTP API,
    // the market server's trading day and, as the login gate, the trading
    // login the shell reports (TradingLoginState).
    struct Services : CondOrderManagers
    {
        std::function<QDateTime()> clock;
        std::function<bool()> loggedIn;
        std::function<QString()> tradingDay;
        SnapshotFetch fetchSnapshot;
    };

    // The current (or, with backup, the backup) snapshot of the instrument
    // from the market-data HTTP API under the process-wide manager's
    // session: the default fetchSnapshot.
    static SnapshotReply fetchSnapshotFromMarket(const QString &instrumentId, bool outer, bool backup);
    // Whether the reply answered with the instrument's quote.
    static bool isUsableSnapshot(const SnapshotReply &reply, const QString &instrumentId);

    static constexpr int checkIntervalMs = 15000;
    static constexpr int firstOrderSequence = 40000;

    static LocalTimeCondOrderManager *instance();

    // Tests build their own with their own services; the client uses instance().
    LocalTimeCondOrderManager();
    explicit LocalTimeCondOrderManager(Services services);
    // Stops the manager's thread first: no slot may run while the members go.
    ~LocalTimeCondOrderManager() override;

    // Once: wires the request signals and starts the manager's thread.
    void init();

    // The price a fired order goes out at by its price rule, from the
    // snapshot quote and the product tick; none when the quote lacks it.
    static std::optional<double> firingPrice(const LocalTimeCondOrderModel &order, const InstrumentQuoteModel &quote,
                                             float tick);

signals:
    void signalStartTimeCondOrder();
    void signalInitTableWidget(QList<LocalTimeCondOrderModel> orders);
    void signalAddTimeCondOrder(LocalTimeCondOrderModel order);
    void signalAddLocalTimeCondOrderModel(LocalTimeCondOrderModel order);
    void signalUpdateTimeCondOrder(LocalTimeCondOrderModel order);
    void signalUpdateLocalTimeCondOrderModel(LocalTimeCondOrderModel order);
    void signalDeleteLocalTimeCondOrderModel(int id);
    // The answer to a deletion request: whether the order is gone.
    void signalDeleteTimeCondOrder(int id, bool deleted);
    void signalStateTimeCondOrder(int id, LocalCondOrderState state);
    void signalStartlocalTimeCondOrderReqOrderInsert(QString tradeId, int customNo, int position,
                                                     LocalTimeCondOrderModel order, InstrumentQuoteModel quote);

public slots:
    void slotStartTimeCondOrder();
    void addLocalTimeCondOrderModelSlot(LocalTimeCondOrderModel order);
    void updateLocalTimeCondOrderModelSlot(LocalTimeCondOrderModel order);
    void deleteLocalTimeCondOrderModelSlot(int id);
    // One check: fires the due orders and expires day orders at 16:30; does
    // nothing while nobody is logged in. The timer runs it every 15 s.
    void checkTimeCondOrders();
    // Prices a fired order from the snapshot quote and sends it.
    void localTimeCondOrderReqOrderInsertA(QString tradeId, int customNo, int position,
                                           LocalTimeCondOrderModel order, InstrumentQuoteModel quote);

protected:
    void timerEvent(QTimerEvent *event) override;
    // Ends the check timer, which belongs to the manager's thread.
    void ownThreadFinishing() override;

private:
    TraderDataManager &traderData() const { return m_services.traderDataManager(); }
    LOCTradeProcessManager &tradeEngine() const { return m_services.tradeProcessManager(); }
    MarketInstrumentManager &instruments() const { return m_services.instrumentManager(); }
    MarketProductManager &products() const { return m_services.productManager(); }
    QDateTime now() const { return m_services.clock(); }
    bool loggedIn() const { return m_services.loggedIn(); }

    void startTimeCondOrderTimer();
    void initSetTimeCondOrderList(const QList<LocalTimeCondOrderModel> &stored);
    // The instrument and product checks before an order is fired; false
    // (logged) leaves it waiting. The account is checked when it is sent.
    bool mayFire(const LocalTimeCondOrderModel &order) const;
    void fire(const LocalTimeCondOrderModel &order, int position, const QDateTime &tickTime);
    void localTimeCondOrderReqOrderInsert(const QString &tradeId, int customNo, int position,
                                          const LocalTimeCondOrderModel &order);
    void getInstrumentSnapShot(const QString &tradeId, int customNo, int position,
                               const LocalTimeCondOrderModel &order);
    // The account checks, the insertion request and the order's end as
    // triggered; false when the account may not send it.
    bool send(const QString &tradeId, int customNo, const LocalTimeCondOrderModel &order, double price);
    void finishOrder(const LocalTimeCondOrderModel &order);
    void clearOutofdateTimeCondOrder(const QTime &tickTime);
    // The product tick of the instrument for rule '4'; 0 when unknown (logged).
    float productTick(const QString &instrumentId) const;
    int indexOfOrder(int id) const;

    Services m_services;
    bool m_initialised = false;
    bool m_checking = false;
    int m_timerId = -1;
    QList<LocalTimeCondOrderModel> m_orders;
    int m_orderSequence = firstOrderSequence;
    // Requests of other threads, handed to the manager's thread.
    EngineInbox inbox{this};
};
