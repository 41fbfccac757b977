#pragma once

#include "localctp/localunit/LOCBookOrders.h"
#include "localctp/localunit/LOCBookPositions.h"
#include "localctp/localunit/LOCBookRecords.h"
#include "localctp/localunit/LOCFillsAnsweredFirst.h"
#include "localctp/localunit/LOCLoginListVolumes.h"
#include "localctp/localunit/LOCPositionAnswerAge.h"
#include "model/AccountLedger.h"
#include "model/LOCNewDayBook.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The one book of a trading account: its funds, positions, orders and
// fills, which of the login's lists count each fill, the trading day they
// are of, and the rules by which the broker's answers and returns move
// them. Its trading unit owns it and hands it to the broker adapter before
// the connection, which applies every login list, return and answer to it
// in the order the broker sent them and tells the unit what the book did;
// the unit reads it, announces it and values it. Each rule has its part:
// the orders LOCBookOrders (AccountLedger::isNewerReport), the positions
// LOCBookPositions, the counting LOCFillArithmetic, the volumes the login's
// order and position lists state LOCLoginListVolumes (and which fills those
// count, LOCFillsCountedByLists); a new trading day is one roll of the book
// (rollTo), which the account's ledger follows.
//
// Any thread: every member takes the book's own lock. A caller that holds
// the adapter's lock of the returns takes this one inside it; no callback
// runs while it is held. Whatever the book hands out (a booked order, fill
// or position, a copy of its lists) shares no text with it
// (UnsharedCopy), as it is handed on to other threads.
class LOCAccountBook : public LOCBookRecords
{
public:
    LOCAccountBook() = default;
    explicit LOCAccountBook(const Options &options);

    // The broker adapter's ways, set before it connects.
    void setOptions(const Options &options);
    // Whether a record of a later day rolls the book (else only a login
    // moves its day).
    bool rollsTradingDay() const;
    // The account's ledger (LOCTradeProcessManager::ledgerOf): the fills told
    // across logins and the account's trading day, which the roll moves.
    // Set with the account, before the unit starts.
    void setLedger(std::shared_ptr<AccountLedger> accountLedger);

    // The trading day (yyyyMMdd) the lists are of: the login's, then a
    // later one a return or an answer came with; 0 before a login.
    int day() const { return bookDay.load(); }
    void setDay(int day) { bookDay = day; }

    // Updates the kept order of the key, or adds it; order is the order as
    // kept. A return carries what a kept order takes of it; the rest of an
    // order it makes known is read off the record by makeKnown, only then
    // (under the book's lock): most returns are of an order kept already.
    OrderOutcome bookOrderReturn(const OrderReturn &returned, const std::function<void(LOCOrderModel &)> &makeKnown,
                                 LOCOrderModel &order);
    bool bookFill(const FillReturn &fill, const QString &key, int lists, BookedFill &booked);
    // An order an insert answer refused: false when its key is known.
    bool bookRefusedInsert(LOCOrderModel &order);
    // The broker's order list of the ready state: each listed order taken
    // as a report (LOCBookOrders::takeReport), and every working order it
    // lacks ended. The broker lists every order of its day.
    MergedOrders mergeOrderList(const QList<LOCOrderModel> &listed);
    // A copy of the kept order of that key; false when there is none.
    bool orderOf(const QString &key, LOCOrderModel &order) const;
    bool hasOrder(const QString &key) const;
    // A copy of the kept position of that instrument and side.
    bool positionOf(const QString &instrumentId, LOCTradeDirectionType direction,
                    LOCInvestorPositionModel &position) const;

    // The account's own funds of an answer; login: of the login's answer.
    // The options' market value stays the valuation's.
    void takeFunds(const LOCTradingAccountModel &funds, bool login);
    // Forgets the funds but the account they are of.
    void clearFunds();
    bool fundsKnown() const;
    // The order, trade and position lists as answered; login: while logging
    // in, day the latest trading day its records carry. The order list
    // comes in the order it is shown in, the fills in the order they were
    // made.
    void takeOrderList(const QList<LOCOrderModel> &listed, const QList<ListedOrder> &counts, bool login, int day);
    QList<LOCTradeModel> takeTradeList(const QList<LOCTradeModel> &fills, bool login, int day);
    void takeLoginPositions(const QList<LOCInvestorPositionModel> &listed, const QList<ListedPosition> &counts,
                            int day);
    // A position query going out with that request id (before it is sent:
    // its answer may come at once).
    void positionsAsked(int requestId);
    // A position answer of the ready state to the query of that request id,
    // with the day's volumes its records state (counts): the lots it counted
    // of fills whose returns have not come are not moved again by those
    // returns (LOCFillsAnsweredFirst), and a position it answers older than
    // fills the book holds keeps what those fills made of it
    // (LOCPositionAnswerAge).
    MergedPositions mergePositions(const QList<LOCInvestorPositionModel> &answered,
                                   const QList<ListedPosition> &counts = {}, int requestId = 0);

    // The one roll of a later trading day: the lists as a login of that day
    // lists them (no order or fill of the day before, every lot
    // yesterday's), and the account's ledger on that day; what the book
    // holds right after the roll waits for the unit's "day changed" event
    // (takeRolled). Nothing for a day the book is on already, or before.
    void rollTo(int day);
    // What the roll to that day left, once: instruments names the
    // instruments then held, once each; rolled the lists, copied under the
    // lock of the roll, so nothing taken after it is in them. False when no
    // roll to that day waits.
    bool takeRolled(int day, QStringList *instruments, LOCNewDayBook *rolled);
    // The day of the latest roll not taken yet; 0 for none.
    int latestRollDay() const;
    // The day the login's lists are of, its lists made those of that day;
    // announced: the login met a new day.
    int settleLoginDay(bool &announced);
    // What the client knew of the orders of the book's day (the account's
    // ledger: the orders as the last book of the account held them), taken
    // at the hand-over to the ready state, after settleLoginDay: a list that
    // lacks an order takes nothing of what was known of it. The order list
    // holds what it lists; an order it lacks is kept as it was known, the
    // trade list's fills of it name it, those past the volume it was known
    // to have traded move it, and one still working then ends by inference
    // as one a list of the ready state lacks (ended). An order whose end the
    // client had inferred that the lists tell of again is resumed.
    MergedOrders takeKnownOrders();

    Lists lists() const;
    // The orders and the positions under one lock, each position less the
    // lots of the closes whose returns say they traded before their fills
    // came (and no position answer counted them meanwhile).
    Holdings holdingsCopy() const;
    QList<LOCOrderModel> ordersCopy() const;
    QList<LOCInvestorPositionModel> positionsCopy() const;
    QList<LOCTradeModel> tradesCopy() const;
    LOCTradingAccountModel fundsCopy() const;
    // Forgets everything but the account the funds are of and the ledger,
    // which keeps the orders of the book's day as they were known: a login
    // attempt ended.
    void clear();

    // The lists under the book's lock for as long as it lives: Locked for
    // the valuation, which writes the figures a quote moves (never a key);
    // Reading for everyone else, which hands out nothing to write.
    template <class Funds, class Positions>
    struct View
    {
        Funds &funds;
        Positions &positions;
        const QList<LOCOrderModel> &orders;
    };
    template <class Book, class Lists>
    class Guarded
    {
    public:
        explicit Guarded(Book &book)
            : guard(book.mutex), view{book.tradingAccount, book.positions.figures(), book.orders.all()}
        {
        }
        const Lists *operator->() const { return &view; }

    private:
        std::lock_guard<std::mutex> guard;
        Lists view;
    };
    using Locked = Guarded<LOCAccountBook, View<LOCTradingAccountModel, QList<LOCInvestorPositionModel>>>;
    using Reading =
        Guarded<const LOCAccountBook, View<const LOCTradingAccountModel, const QList<LOCInvestorPositionModel>>>;

private:
    // A fill that names no trading day is one of the lists' day.
    QString fillKeyOf(const LOCTradeModel &fill) const;
    // The trade list's fills of the known orders the order list lacked
    // (unlisted keys): each named, counted in that order, and moving it past
    // its known traded volume. The keys of the orders whose inferred end a
    // fill replaced.
    QSet<QString> fillKnownOrders(const QStringList &unlisted);
    void rollPositions();
    // Empties the day's orders, resp. orders and fills, and what counts
    // them.
    void clearOrderList();
    void clearDayLists();

    Options options;
    std::shared_ptr<AccountLedger> ledger = std::make_shared<AccountLedger>();
    mutable std::mutex mutex;
    LOCTradingAccountModel tradingAccount;
    LOCBookPositions positions;
    LOCBookOrders orders;
    QList<LOCTradeModel> trades;
    // Which of the account's books (LoginLists bits) each fill moved
    // already, by the fill's identity (AccountLedger::fillIdentity): the
    // trade list the fills it holds; the orders, resp. positions, those of
    // the login's trade list that the order (position) list counted already
    // (LOCFillsCountedByLists), and every fill applied to them since.
    QHash<QString, int> booksMovedByFill;
    std::atomic<int> bookDay{0};
    // The trading day each of the login's answers carried (0: none, an
    // empty list).
    struct LoginDays
    {
        int funds = 0;
        int positions = 0;
        int orders = 0;
        int trades = 0;
    };
    LoginDays loginDays;
    // The volumes the login's order list and position list state.
    LOCLoginListVolumes listVolumes;
    // The lots the latest position answers counted ahead of their fills'
    // returns.
    LOCFillsAnsweredFirst answeredFirst;
    // The fills the book held as each position query was asked.
    LOCPositionAnswerAge answerAge;
    // The rolls whose "day changed" event the unit has not told yet.
    struct Rolled
    {
        int day = 0;
        QStringList instruments;
        LOCNewDayBook book;
    };
    QList<Rolled> rolls;
};
