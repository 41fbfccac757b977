#pragma once

#include "model/AccountLedger.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCNewDayBook.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <utility>

// The account's book at its trading unit: its orders, fills, positions and
// funds, and the rules that move them (AccountLedger's: whether a report is
// newer, whether a fill is new to the account, how a new day rolls the
// lists). Everything the unit reports of the account is read here, and
// everything it is told is applied here, under one lock.
//
// Threads: the unit's thread (or whoever holds its queue's turn) writes;
// any thread reads copies, which share no list node and no order text with
// the book. The valuation of the unit (the GUI thread's quote slot and
// report timer) works on the lists through locked(), as does anything that
// must read and write them in one step. Lookups go through hash indexes
// kept beside the lists, so a key names at most one entry.
class LOCAccountBook
{
public:
    struct Lists
    {
        LOCTradingAccountModel funds;
        QList<LOCInvestorPositionModel> positions;
        QList<LOCOrderModel> orders;
        QList<LOCTradeModel> trades;
    };

    // What an order report did to the book.
    enum OrderReport {
        OrderReport_Unknown,  // no booked order of that key (nothing booked)
        OrderReport_Stale,    // older than the booked state (nothing booked)
        OrderReport_Priced,   // it brought only the traded average price
        OrderReport_Updated,
        OrderReport_Added,
    };

    // The account's ledger (LOCTradeProcessManager::ledgerOf), set with the
    // account before the unit starts.
    void setLedger(std::shared_ptr<AccountLedger> accountLedger) { ledger = std::move(accountLedger); }
    AccountLedger &accountLedger() const { return *ledger; }

    // The lists a login brought, moved in: the login thread that hands
    // them over keeps nothing of them.
    void takeLogin(Lists &&login);
    // Empties the lists; the funds keep the account's id.
    void clear();

    // How an order report is taken: whether an order the book lacks is
    // added, and whether a report that brings only the traded average
    // price (bringsOnlyTradedAveragePrice) sets it.
    enum ReportTaking { Report_KnownOnly = 0, Report_AddUnknown = 1, Report_TakePrice = 2 };
    // An order report (a return, an end, a refusal by the exchange) of the
    // broker, applied by AccountLedger::isNewerReport; merged, the order as
    // booked afterwards.
    OrderReport takeOrderReport(const LOCOrderModel &order, int taking, LOCOrderModel *merged = nullptr);
    // The status an order return means by its volumes: the broker's own
    // status code lags behind the volumes in some returns.
    static LOCTradeOrderStatusType derivedOrderStatus(const LOCOrderModel &order);
    // False, booking nothing, for a fill the account's ledger counted
    // already (AccountLedger::takeFill).
    bool takeFill(const LOCTradeModel &trade);
    // The broker's funds answer; the options' market value stays the
    // valuation's.
    void takeFunds(const LOCTradingAccountModel &funds);

    // Positions by instrument and side: -1 when not held.
    int positionIndexOf(const QString &instrumentId, LOCTradeDirectionType direction) const;
    void addPosition(const LOCInvestorPositionModel &position);
    // The broker's figures of a held position; the position as booked.
    LOCInvestorPositionModel mergePosition(const LOCInvestorPositionModel &position, int index);
    LOCInvestorPositionModel removePositionAt(int index);

    // The lists as a login of that later day lists them: none of the day
    // before's orders and fills, every lot yesterday's
    // (AccountLedger::rollPosition). False when the ledger is on that day
    // already (or a later one); instruments then names the instruments
    // held, once each, and rolled (when given) what the book holds after
    // the roll, copied under the same lock so that nothing taken after the
    // roll is in it.
    bool rollTo(const QString &tradingDay, QStringList *instruments, LOCNewDayBook *rolled = nullptr);

    int orderIndexOf(const QString &orderKey) const;
    bool hasOrder(const QString &orderKey) const { return orderIndexOf(orderKey) >= 0; }
    // A copy of the booked order of that key; false when none.
    bool orderOf(const QString &orderKey, LOCOrderModel &order) const;
    QList<LOCOrderModel> ordersCopy() const;
    QList<LOCInvestorPositionModel> positionsCopy() const;
    QList<LOCTradeModel> tradesCopy() const;
    LOCTradingAccountModel fundsCopy() const;

    // The lists under the book's lock for as long as it lives, for whatever
    // must read and write them in one step (the valuation). Whatever it
    // changes of the positions' or orders' keys must be followed by
    // reindex().
    class Locked
    {
    public:
        explicit Locked(LOCAccountBook &book)
            : guard(book.mutex), owner(book)
        {
        }
        Lists *operator->() const { return &owner.lists; }
        Lists &operator*() const { return owner.lists; }
        void reindex() const { owner.reindex(); }

    private:
        std::lock_guard<std::mutex> guard;
        LOCAccountBook &owner;
    };
    // The same for reading only.
    class Reading
    {
    public:
        explicit Reading(const LOCAccountBook &book)
            : guard(book.mutex), owner(book)
        {
        }
        const Lists *operator->() const { return &owner.lists; }

    private:
        std::lock_guard<std::mutex> guard;
        const LOCAccountBook &owner;
    };

private:
    // The caller holds the lock.
    void reindex();
    void updateOrderAt(const LOCOrderModel &order, int index);

    std::shared_ptr<AccountLedger> ledger = std::make_shared<AccountLedger>();
    mutable std::mutex mutex;
    Lists lists;
    QHash<QString, int> orderIndex;
    QHash<QString, int> positionIndex;
};
