#pragma once

#include "localCondOrder/manager/AccountListLedger.h"
#include "localCondOrder/manager/AutoStopSettlement.h"
#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/EngineInbox.h"
#include "db/StoredListRead.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/AutoStopLossModel.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LocalPriceCondOrderModel.h"
#include "util/ThreadedManager.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class LocalPriceCondOrderManager;
template <class T>
class SingletonHolder;

// Engine of the automatic stop-loss and take-profit ("自动止盈止损"): for the
// products and instruments the user configured, every position change and
// opening fill of every account becomes closing price-conditional orders
// (stop-loss, take-profit, moving stop), which the price-conditional engine
// stores, watches and fires. The settings are one JSON text in the single
// LocalAutoStopLoss row.
//
// Threads: instance(), init() and the listener operations on the GUI thread;
// the start, the settings saves and the generation on the manager's own
// thread. The listener operations hand copies of what the generation reads
// (the account's key, login name and orders of that moment, the changed
// positions or fills) to the manager's thread, in the order raised, and do
// not wait for it: the manager's thread waits for the price engine when it
// trims or rebuilds stops, and that may be inside the database's busy wait.
// The price engine never waits for either thread, so the chain cannot
// close into a cycle. A save is answered by signalAutoStopLossSaved. The
// settings are guarded by settingsMutex, which the dialog takes to copy
// them and no thread holds while waiting.
//
// After an account's first login, its stored stops are set against the
// positions its lists hold (AutoStopSettlement::settle: rebuilt where the
// lots, pools or base price differ from what the setting makes, made for a
// position without them, trimmed without a setting, those of a position
// the lists lack paused; each said in the log view), as they may have been
// made for positions that changed while the client was off, or dropped by
// an exit before the stored stops could be read. Only a login's own lists
// count: the empty ones replayed for an account not logged in are no
// broker's word. After it logs in again, what its list lacks or holds again
// is settled so, and the positions that changed while its link was down
// are handled like the live changes they stand for. Both wait for the
// day's trades, the last of the lists, so that working closes are deducted
// as they stand. When the account's trading day moves on, its close-today
// stops become close-yesterday ones at once. An opening fill gets its
// stops once: the trade engine tells each fill once, live or made while
// the link was down (AccountLedger). A position whose setting is not in
// force (unread, removed) gets no stops, but its stored ones are trimmed
// to it and deleted with it all the same.
//
// Settings the start cannot read (the table locked by another program past
// the busy wait, missing: not an empty one) are read again at the database's
// pace until they read, as every stored list is (StoredListRead); meanwhile
// the engine runs without settings, so it makes no stops, and refuses to
// save any over the stored ones; the trader is told at the start and once
// they are read, when the accounts settled meanwhile are settled again.
class LocalAutoStopLossManager : public ThreadedManager, public ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    using PositionChangeType = TraderDataManagerTypes::PositionChangeType;
    using TradeChangeType = TraderDataManagerTypes::TradeChangeType;

    // What the engine reads and calls outside itself; members left empty are
    // the process-wide managers, the market-data manager's held quotes and
    // trading day, and the local clock.
    struct Services : CondOrderManagers
    {
        LocalPriceCondOrderManager *priceEngine = nullptr;
        std::function<InstrumentQuoteModel(const QString &)> heldQuote;
        std::function<QString()> tradingDay;
        std::function<QDateTime()> clock;
        // The pace of the tries of a read of the settings that failed.
        StoreRetryPace::Pauses storeRetry;
    };

    static LocalAutoStopLossManager *instance();

    // Tests build their own with their own services; the client uses instance().
    explicit LocalAutoStopLossManager(Services services);
    ~LocalAutoStopLossManager() override;

    // Once: wires the signals, listens to the trader data and starts the
    // manager's thread.
    void init();
    // Leaves the trader data first: no notification may wait for a thread
    // that is gone.
    void stopOwnThread() override;

    // A copy of the settings in force (any thread).
    AutoStopLossModel autoStopLossSettings() const;
    // Saves the settings on the manager's thread, without waiting for it;
    // the answer, signalAutoStopLossSaved, names the request returned.
    quint64 saveAutoStopLoss(const AutoStopLossModel &settings);
    bool isRunning() const { return running.load(std::memory_order_acquire); }

    // The stored text of the settings and back. Reading skips what it cannot
    // use: unreadable text gives no entries, missing or mistyped members
    // their defaults.
    static AutoStopLossModel readAutoStopDetailJson(const QString &text);
    static QString writeAutoStopDetailJson(const AutoStopLossModel &settings);

    void traderStatusChanged(TraderData *data, TraderStatus status) override;
    void positionChanged(TraderData *data, const QList<LOCInvestorPositionModel> &positions,
                         PositionChangeType type) override;
    void tradeChanged(TraderData *data, const QList<LOCTradeModel> &trades, TradeChangeType type) override;
    void tradingDayChanged(TraderData *data, const QString &tradingDay) override;

signals:
    void signalStartAutoStopLossThread();
    void signalTradeChanged(TraderData data, QList<LOCTradeModel> trades, TradeChangeType type);
    void signalPositionChanged(TraderData data, QList<LOCInvestorPositionModel> positions,
                               PositionChangeType type);
    void signalUpdateAutoStopLoss(AutoStopLossModel settings);
    // The answer to a save: stored (the settings in force), or not and why
    // (the settings in force stay), from the manager's thread.
    void signalAutoStopLossSaved(quint64 request, bool saved, QString why);

public slots:
    void startAutoStopLoss();
    // False when the settings could not be stored, or the stored ones are
    // not read yet.
    bool updateAutoStopLoss(AutoStopLossModel settings);
    void doPositionChanged(TraderData data, QList<LOCInvestorPositionModel> positions, PositionChangeType type);
    void doTradeChanged(TraderData data, QList<LOCTradeModel> trades, TradeChangeType type);

protected:
    // Ends the tries of a read of the settings, which belong to the thread.
    void ownThreadFinishing() override;

private:
    friend class SingletonHolder<LocalAutoStopLossManager>;

    // What the settings give for one instrument.
    struct Setting {
        AutoStopDetail detail;
        InstrumentModel instrument;
        // The instrument's tick, cleaned of float noise.
        double tick = 0.0;
    };

    LocalAutoStopLossManager();

    // Takes on the stored settings (the manager's thread).
    StoredListRead::Outcome readSettings();

    TraderDataManager &traderData() const { return services.traderDataManager(); }
    LocalPriceCondOrderManager &priceEngine() const;
    // The part of an account record the generation reads, copied on the
    // GUI thread for the manager's thread.
    static TraderData handedOver(const TraderData &data);

    // The caller holds settingsMutex.
    void refreshCodeValidity();
    std::optional<Setting> settingFor(const QString &instrumentId) const;
    // Where the stops of a position or a fill lie: whole ticks from a base.
    struct Distances {
        double base = 0.0;
        double watermark = LocalPriceCondOrderModel::unsetPrice;
        double tick = 0.0;
        // Whether the prices are put on the tick (a base between the ticks).
        bool onTick = false;
        // In ticks; 0 is off.
        long long stopLoss = 0;
        long long takeProfit = 0;
        long long trailing = 0;
    };

    // A distance in whole ticks from a parameter in the setting's unit, a
    // part of a tick counting as a whole one; 0 (off) when it cannot be
    // had. One beyond INT_MAX ticks is refused, said in the log view, and
    // off (name: the parameter's, for the text). marginBase is the margin
    // divided by the volume multiple (position) or volume x price x margin
    // ratio (fill).
    static long long distanceTicks(double parameter, const Setting &setting, double marginBase, const QString &name);
    // The three distances of the setting (base and watermark left to set).
    static Distances distancesOf(const Setting &setting, double marginBase);
    // The price whole ticks from the base, by the tick rule, put on the tick
    // when asked.
    static double ticksFrom(double base, long long ticks, double tick, bool onTick);
    // The stop-loss or take-profit half of a leg (the common fields set):
    // the fixed stop base -/+ stopLoss (long/short) when set, the moving stop
    // base -/+ trailing from the watermark when set.
    static LocalPriceCondOrderModel withStopLoss(LocalPriceCondOrderModel order, bool isLong,
                                                 const Distances &distances);
    static LocalPriceCondOrderModel withTakeProfit(LocalPriceCondOrderModel order, bool isLong,
                                                   const Distances &distances);
    // The common fields of an automatic stop order of that setting.
    LocalPriceCondOrderModel stopOrder(const TraderData &data, const Setting &setting, const QString &instrumentId,
                                       LOCTradeDirectionType closing, LOCTradeHedgeType hedge) const;
    // The price engine, when it runs on its own thread: it is waited for.
    bool priceEngineReady() const;
    void trim(const QString &tradeId, const QString &instrumentId, int volume, LOCTradeHedgeType hedge,
              LOCTradeDirectionType closing);
    // The account's working orders by instrument: each position looks only
    // at its own.
    using WorkingOrders = QHash<QString, QList<LOCOrderModel>>;
    static WorkingOrders workingByInstrument(const QList<LOCOrderModel> &orders);
    // One position added, changed or gone: its stops made, replaced or trimmed.
    void changePosition(const TraderData &data, const WorkingOrders &working,
                        const LOCInvestorPositionModel &position, PositionChangeType type);
    // After a login of the account: its stored stops set against the
    // positions its lists hold (held), closed the lots of the day's trades
    // by side; lists says whose they are.
    void settleStoredStops(const TraderData &data, const QList<LOCInvestorPositionModel> &held,
                           const QHash<AutoStopSettlement::Side, int> &closed, AutoStopSettlement::Lists lists);
    // What the setting in force makes of a position held, for the settle.
    AutoStopSettlement::Holding holdingOf(const TraderData &data, const LOCInvestorPositionModel &position,
                                          const QList<LOCOrderModel> &working) const;
    // The settings were read after the start: the accounts settled before
    // are settled again against their positions as they stand.
    void settleAgain();
    // The lots the trades close, by side.
    static QHash<AutoStopSettlement::Side, int> closedToday(const QList<LOCTradeModel> &trades);
    // Closing fills (GUI thread) of positions the account's lists do not
    // hold: their paused stops settled against the day's trades.
    void closedWithoutPosition(const TraderData &data, const QList<LOCTradeModel> &fills);
    // The new stops of a position in an average-price mode; working holds
    // the account's working orders in the position's instrument.
    QList<LocalPriceCondOrderModel> positionStops(const TraderData &data, const LOCInvestorPositionModel &position,
                                                  const Setting &setting,
                                                  const QList<LOCOrderModel> &working) const;
    // The base price of a position's stops: its open average price (type 1)
    // or its average price.
    static double averageBase(const LOCInvestorPositionModel &position, int stopPriceType);
    // Where a moving stop's watermark starts.
    double trailingReference(const LOCInvestorPositionModel &position, const Setting &setting) const;
    // One order per leg (today's and yesterday's at SHFE and INE, else one),
    // sized by what working closes do not cover yet; legs without lots make
    // none.
    static QList<LocalPriceCondOrderModel> legOrders(const LocalPriceCondOrderModel &common,
                                                     const LOCInvestorPositionModel &position,
                                                     const Setting &setting, const QList<LOCOrderModel> &working);
    // "自动止盈止损条件单：…", said by the price engine once it stored the order.
    static QString announcement(const LocalPriceCondOrderModel &order);

    Services services;
    EngineInbox inbox{this};
    // The settings' read, on the manager's thread.
    StoredListRead settingsRead;
    // GUI thread only, like the notifications that feed them.
    AccountListLedger ledger;
    // What a login's position list asks, by account, until its trades
    // come: the positions held and, after a later login, the changes since.
    struct LoginPositions {
        bool first = false;
        QList<LOCInvestorPositionModel> held;
        QList<AccountListLedger::PositionChange> changes;
    };
    QHash<QString, LoginPositions> pendingLogins;
    // The login's lists complete: handed to the manager's thread.
    void takeLogin(const TraderData &data, const LoginPositions &login, const QList<LOCTradeModel> &trades);
    // The last save request handed out (GUI thread).
    quint64 lastSaveRequest = 0;
    // First logins before the start, by account (manager's thread).
    struct UnsettledLogin {
        TraderData data;
        QList<LOCInvestorPositionModel> held;
        QHash<AutoStopSettlement::Side, int> closed;
    };
    QHash<QString, UnsettledLogin> unsettled;
    // The accounts whose first login was settled (manager's thread).
    QSet<QString> settledAccounts;
    bool initialised = false;
    bool listening = false;
    std::atomic<bool> running{false};
    mutable std::mutex settingsMutex;
    AutoStopLossModel settings;
};
