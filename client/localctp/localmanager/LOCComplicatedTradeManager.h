#pragma once

#include "localctp/localmanager/BackhandManageData.h"
#include "localctp/localmanager/CloseAndBackhandReturnType.h"
#include "localctp/localmanager/LOCAccountDirectory.h"
#include "localctp/localmanager/LOCAccountOrderListener.h"
#include "message/market/MarketSnapshotList.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class LOCTradeProcessManager;

// Close-and-reverse (反手): closes an account's whole position in one
// instrument with aggressive limit orders and, once every closing order has
// finished without failure, opens the same volume the other way at any price.
// Its own orders are recognised by the kind packed into their order
// references (CustomNoUtil): 1 for closing orders, 2 for the reverse order.
//
// Threads: closeAndBackhand runs on its caller's thread (the GUI thread or
// the delayed-order thread) and blocks it while the quote snapshot is
// fetched; orderChanged and orderError come from the trader data on the GUI
// thread; the completion callbacks run on the thread that sent the order.
// Every record is guarded by one std::mutex, which is never held while a
// snapshot is fetched, an order is sent or a log line is written: an order
// command refused at once calls its completion before the request returns.
class LOCComplicatedTradeManager : public QObject, public LOCAccountOrderListener
{
    Q_OBJECT

public:
    // One snapshot answer: the reply's result (0 = success) and its entries.
    struct Snapshot
    {
        int result = -1;
        QVector<MarketSnapshotList::Entry> entries;
    };
    // Fetches the snapshot of one instrument from the current (backup false)
    // or backup endpoint of the domestic or overseas market; blocks.
    using SnapshotFetch = std::function<Snapshot(const QString &instrumentId, bool outer, bool backup)>;

    // Created on first use; the exit-time teardown deletes it.
    static LOCComplicatedTradeManager *instance();

    // Null engine and directory stand for the process-wide engine and the
    // installed directory; an empty fetch asks the market-data servers.
    explicit LOCComplicatedTradeManager(LOCTradeProcessManager *engine = nullptr,
                                        std::shared_ptr<LOCAccountDirectory> accounts = nullptr,
                                        SnapshotFetch fetch = {});
    ~LOCComplicatedTradeManager() override;

    // direction: of the position to close. hour .. source: the parts of the
    // closing orders' references. The last argument is not used.
    CloseAndBackhandReturnType closeAndBackhand(QString accountId, QString instrumentId,
                                                LOCTradeDirectionType direction, int hour, int minute,
                                                int second, signed char dayOfWeek, signed char source,
                                                bool);

    void orderChanged(TraderDataManagerTypes::TraderData *account, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType changeType) override;
    void orderError(TraderDataManagerTypes::TraderData *account, TradeOrderErrorSourceType source,
                    int errorId, QString errorText, const LOCOrderModel &order) override;
    void orderAction(TraderDataManagerTypes::TraderData *account, const LOCOrderModel &order) override;

    // A copy of every record, oldest first (for the views and tests).
    std::vector<BackhandManageData> backhandSnapshot() const;

    // The display text of a refusal, as the callers log it.
    static QString returnTypeText(int result);

private:
    enum LegKind { LegClose, LegCloseToday, LegReverse };

    // An order decided under the lock and sent after it is released.
    struct PendingOrder
    {
        BackhandManageData *record = nullptr;
        LegKind leg = LegClose;
        QString accountId;
        QString instrumentId;
        LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
        LOCTradeOffsetType offset = LOCTradeOffsetType_Close;
        double price = 0;
        int volume = 0;
        int customNo = 0;
        LOCTradeOrderPriceType priceType = LOCTradeOrderPriceType_LimitPrice;
    };

    // The quote of a usable snapshot answer, else empty.
    static std::optional<InstrumentQuoteModel> usableQuote(const Snapshot &reply, const QString &instrumentId);
    std::optional<InstrumentQuoteModel> fetchQuote(const QString &instrumentId);
    // The caller holds m_mutex.
    bool hasActiveDuplicate(const QString &accountId, const QString &instrumentId, int direction) const;
    std::vector<PendingOrder> sendCloseOrders(const InstrumentQuoteModel &q, BackhandManageData *r,
                                              bool isCombination);
    // The caller holds m_mutex; the reverse order to send, when one is due.
    std::optional<PendingOrder> checkBackhandState(BackhandManageData *r);
    // The caller holds m_mutex.
    BackhandManageData *findBackhandData(int customNo) const;
    // A notification of one of this manager's orders; fromError: the order
    // came with an error report, whose non-final statuses keep the flags.
    // An end the client inferred fails its leg too, and the trader is told
    // the order may still work.
    void takeNotification(const LOCOrderModel &order, bool fromError);
    // The log view's line of a leg's order whose end the client inferred.
    static void tellEndInferred(const QString &accountId, LegKind leg, const LOCOrderModel &order);
    void send(const PendingOrder &order);
    void commandFailed(BackhandManageData *r, LegKind leg, int result);
    LOCTradeProcessManager *engine() const;

    LOCTradeProcessManager *const m_engine;
    const std::shared_ptr<LOCAccountDirectory> m_accounts;
    const SnapshotFetch m_fetch;
    // Completions that arrive after the manager is gone find this expired.
    const std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    mutable std::mutex m_mutex;
    // Every operation started, oldest first; finished and failed ones stay.
    std::vector<std::unique_ptr<BackhandManageData>> backhandList;
};
