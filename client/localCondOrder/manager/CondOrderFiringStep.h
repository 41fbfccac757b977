#pragma once

#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/CondOrderRefusals.h"
#include "localCondOrder/manager/EngineInbox.h"
#include "localCondOrder/manager/CondOrderFiringStore.h"
#include "localCondOrder/manager/CondOrderStoredRead.h"
#include "localCondOrder/manager/FiringCloseBound.h"
#include "localCondOrder/manager/SentOrderTracker.h"
#include "localctp/localunit/LOCCallbackWrapper.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/LocalCondOrderState.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

// The one firing step of the price and time engines: an order whose
// condition held is marked in flight (stored triggered, with the reference
// of its request and its account's trading day) before its request leaves,
// sent as a limit order, and followed until the trade engine and then the
// broker settle it: taken (triggered for good), refused or never arrived
// (back to work, or paused after repeated refusals, CondOrderRefusals), or
// its fate not knowable (triggered, the trader told to look). The orders
// fired together are marked in one transaction and their settled rows
// stored together (CondOrderFiringStore); a row of a fired order holds the
// price that left. An order stored in flight at an exit is held until its
// account's orders settle it, so it is never sent twice. A closing order
// never asks its broker for more lots than its account can close when it
// fires (FiringCloseBound): it sends those and says so, and with none to
// close it is not sent, keeps working and says why. Where the exchange
// keeps today's lots apart from the older ones it closes the lots held
// where they are, whatever pool the offset it was stored with names (a new
// trading day makes today's lots older ones): its own pool first, then the
// other with that pool's offset (FiringCloseBound::legs). So one firing may
// send two broker orders (legs), the second with the twin of the first's
// reference (CustomNoUtil::twinOf): the order is taken once either leg is,
// and works again only when neither was; its row holds what left, and a
// stored reference with the marker set names both legs.
//
// When the mark cannot be stored (the database refuses the write, the disk
// is full), sending the request would leave an order that a later start
// arms again, and a close sent twice closes more than it was meant to (a
// stop for 5 of 10 lots sent twice closes all 10). Both engines then go by
// the order's offset (sendsUnmarked): a closing order is sent all the same,
// as a stop that does not go out leaves the position open to the whole
// move, and its mark and settlement are kept and written again until they
// are stored; an opening order is held back and keeps working, as a repeat
// of it doubles the position, and goes out once its mark is stored (the
// price engine on a quote that meets its condition, the time engine at its
// next check; the time engine pauses it for the trader once the window
// after its due time has passed). Either order is noted beside the
// database with what it holds (UnstoredFirings) until a row of it is
// stored: a start after an exit that stored nothing pauses it for the
// trader instead of arming it, its words saying whether its request went
// out. The log view and a notice say it once when it happens, and the log
// view once when a held-back order goes out or stops waiting, with how
// long it was held. The other half of a stop pair is deleted once the
// broker took its partner, and paused for the trader once its partner's
// fate cannot be known, whatever the database says; noted until stored, a
// start pauses it again, and deletes it only where the database shows its
// partner, the same pair's other half, taken. A start that holds an order
// holds the other half of its pair with it, its words naming the partner:
// armed, it could close the position a second time. A start that cannot
// read the notes (any order may be one they hold) loads none, so none is
// armed, and keeps every note for a start that reads them. One that cannot
// read the database's name the notes go by, or the engine's orders, loads
// them once a later try reads them (CondOrderStoredRead), the notes read
// and applied then. Notes that cannot be proven the database's own (they
// name another database or none, or the database has lost its name) are
// set aside and their orders held all the same, none deleted: an order
// they say went out may have traded. A database without a name gets one
// only after that.
//
// Order is the engine's record (LocalPriceCondOrderModel,
// LocalTimeCondOrderModel). Threads: the owning engine's thread only; the
// trade engine's answers return to it through the engine's inbox.
template <class Order>
class CondOrderFiringStep
{
public:
    using Rows = QList<Order>;
    using OrderInsert = CondOrderManagers::SendOrder;

    // What the engine does as its firings settle. Every firing handed to
    // fire or start ends with exactly one call of firingEnded, after the
    // call that says how.
    class Owner
    {
    public:
        // The trade engine took the request: the order shows triggered and
        // leaves the working list (not called when the broker refused it
        // already).
        virtual void firingAccepted(const Order &order) = 0;
        // The request did not go out (its mark was not stored: called when
        // the order is first held back; nothing left to close) or the trade
        // engine refused it: the order, still in the working list, keeps
        // working; why says so. An engine that shows no words on its rows
        // has nothing to do.
        virtual void firingNotSent(const Order &, const QString &) {}
        // The broker took the order; it is stored triggered. The other half
        // of a stop pair goes then, where an engine has pairs.
        virtual void firingTaken(const Order &) {}
        // The broker refused the order or never got it: it works again in
        // order.condOrderState (normal or paused), memo on its row. Also a
        // working order the step pauses for the trader (pauseHeldBack, or
        // noted at the last exit and held at this start).
        virtual void firingReturned(const Order &order, const QString &memo) = 0;
        // The broker refused the order (why) or never got it, and the
        // engine no longer wants it back: what it stood for was made anew
        // while it was on its way. The engine deletes it and says so, and
        // the refusal counts for nothing; false when it takes it back
        // (firingReturned).
        virtual bool firingSuperseded(const Order &, const QString &) { return false; }
        // Whether the broker has the order cannot be known (it may have
        // traded): it is stored triggered, the trader told to look. The
        // other half of a stop pair waits for the trader then.
        virtual void firingUnknowable(const Order &) {}
        virtual void firingEnded(const Order &order) = 0;
        // At the start: the working order was noted as the other half of a
        // stop pair whose partner the broker took, its deletion not stored
        // then, and the database shows that partner, the other half of the
        // order's own pair, taken. The engine deletes it (writeOwn) and
        // returns true; false when it could not (or has no pairs), and the
        // step holds it for the trader.
        virtual bool deleteNotedHalf(const Order &, int) { return false; }
        // The stored working orders and those with a request on its way at
        // the last exit, as the start read them or, when it could not, a
        // later try: the engine arms them and calls start.
        virtual void storedRead(const Rows &working, const Rows &inFlight) = 0;

    protected:
        ~Owner() = default;
    };

    struct Setup
    {
        // The engine's order insertion, completed after the step was made:
        // read when used.
        const OrderInsert *insert = nullptr;
        // The account's trading day as its broker gave it, 0 while not known.
        std::function<int(const QString &tradeId)> brokerDay;
        // The account's orders and positions as its running trading unit
        // keeps them, none while it is not running (FiringCloseBound::bookOf).
        std::function<std::optional<FiringCloseBound::Book>(const QString &tradeId)> book;
        // Whether the instrument's exchange keeps today's lots apart from
        // the older ones (FiringCloseBound::separatePools).
        std::function<bool(const QString &instrumentId)> separatePools;
        // The engine's inbox, its clock and its pace of the database's
        // retries (CondOrderFiringStore).
        EngineInbox *inbox = nullptr;
        std::function<qint64()> clockMs;
        StoreRetryPace::Pauses storeRetry;
    };

    struct Request
    {
        // The working order as it fired.
        Order order;
        // The limit price it goes out at.
        double price = 0.0;
        int customNo = 0;
        // The lots it goes out with; 0 for the order's own.
        int lots = 0;
    };

    CondOrderFiringStep(Setup setup, Owner &owner);

    // Whether an order whose in-flight mark could not be stored is sent all
    // the same: a closing order is, an opening one is not.
    static bool sendsUnmarked(LOCTradeOffsetType offset);
    // "价格条件单报单：..." of the order sent at price.
    static QString sentText(const QString &engineName, int customNo, const Order &order, double price);
    // The custom number of the engine's order sequence'th order fired at
    // the moment at (the order reference the engine knows its orders by);
    // its twin is kept for a second leg.
    static int customNoAt(const QDateTime &at, int sequence);

    // At the engine's start: reads the notes of the last run (the trader
    // told when some of them are damaged), then the engine's stored working
    // orders and those with a request on its way at the last exit, and
    // hands them to the owner (storedRead). False when the notes or the
    // orders could not be read (not an empty table): none is loaded, so
    // none is armed, and the notes are kept (their file as it is) for a
    // start that reads them; the trader is told which could not be read.
    // Orders that could not be read are read again until they are
    // (CondOrderStoredRead), and handed over then.
    bool load();
    // Why the trader's change (what: "新增", "修改", "删除") is refused while
    // the stored orders wait for a read; empty when none waits.
    QString unreadRefusal(const QString &what) const { return m_stored.refusal(what); }
    // The same refusal told to the trader (the log view and a notice): true
    // when refused.
    bool refusesUnread(const QString &what) const;
    // What the list of the engine's orders shows beside "未加载" when load()
    // loaded none: the database could not be read (the rule every stored
    // list follows), or the notes of the last run could not.
    QString notLoadedText() const;
    // The engine's own change of its orders: true when it waits for the
    // stored orders to be read, and runs then (CondOrderStoredRead::defer).
    bool deferUnread(std::function<void()> change) { return m_stored.defer(std::move(change)); }
    // At the engine's start, its orders loaded and its working list shown:
    // follows the orders stored with a request on its way at the last exit
    // (until the account's orders settle them), treats the working orders
    // noted as fired without their state stored by their notes (held, or
    // deleted), and holds the other half of each order held.
    void start(const Rows &inFlight, const Rows &working);
    // Before the account's checks, whose duplicate guard records what it is
    // asked: why a closing order would find nothing of its account's lots
    // to close now, in either pool (its position gone, or taken by closes
    // working or on their way); none when it may go. tell: the log view is
    // told once, until the order goes out or changes. An order that cancels
    // the account's working closes first is bounded only as it goes out.
    std::optional<QString> nothingToClose(const Order &order, bool cancelsFirst, bool tell);
    // Marks the requests' orders in flight in one transaction, then sends
    // each request in turn (by sendsUnmarked when the mark failed); a
    // closing request asks for no more lots than its account can close, in
    // a leg per pool.
    void fire(const QVector<Request> &requests);
    // A live report about an order of the account.
    void report(const QString &tradeId, const LOCOrderModel &order, const SentOrderOutcome &outcome);
    // The account's whole list of orders (a login's, or its unit's book).
    void settleFromList(const QString &tradeId, const QList<LOCOrderModel> &list);
    bool inFlight(int orderId) const { return !m_ids.isEmpty() && m_ids.contains(orderId); }
    // Whether the order is held back for a mark that could not be stored.
    bool heldBack(int orderId) const { return !m_held.isEmpty() && m_held.contains(orderId); }
    // Whether the order is held back and its mark may not be tried yet (the
    // database refused the last write and its pause has not passed): the
    // engine neither checks nor fires it meanwhile, so the account's count
    // limits and duplicate guard count no try made before the pause passed
    // (a try after it is counted, even when the database refuses it again).
    bool waitsForStore(int orderId) const { return heldBack(orderId) && !m_store.mayTry(); }
    // The trader changed or started the order, or it left the working list
    // (deleted, expired): its refusals count afresh, and a hold-back ends.
    void forget(int orderId);
    // A held-back order waits no longer: it is paused for the trader, why
    // on its row and in the notice, and so it comes back at the next start
    // until the pause is stored.
    void pauseHeldBack(const Order &order, const QString &why);
    // Stores the engine's order after the rows kept so far, so that an
    // order's later state wins.
    bool write(const Order &row) { return m_store.write(row); }
    // The engine's fuller form of a row the step has just kept (the words
    // on it): stored in its place, with the kept rows.
    void keep(const Order &row) { m_store.keep(row); }
    // The engine's own change that holds whatever the database says (the
    // other half of a pair: deleted once its partner was taken, paused once
    // its partner's fate cannot be known): stored now, or kept and written
    // again at the retry pace and noted meanwhile as note says, so that a
    // start does the same rather than arming the order.
    void writeOwn(const Order &row, UnstoredFirings::Note note);
    // The other half of a stop pair whose partner's fate cannot be known:
    // paused for the trader, why on its row and in a notice (writeOwn).
    void holdOtherHalf(const Order &half, int partnerId);
    // A firing that is never sent (its cancels first did not prove the old
    // orders gone): the working order is paused for the trader, memo on
    // its row, and so a start pauses it until the pause is stored; the
    // firing ends either way (working: the order is still in the working
    // list).
    void holdUnsent(const Order &order, bool working, const QString &memo);
    // The engine's thread ends: what is kept is written once more.
    void threadEnding()
    {
        m_stored.threadEnding();
        m_store.threadEnding();
    }

private:
    // One broker order of a firing.
    struct Leg
    {
        enum Stage { Sent, Accepted, Ended };
        int customNo = 0;
        LOCTradeOffsetType offset = LOCTradeOffsetType_Close;
        int lots = 0;
        Stage stage = Sent;
        // Once ended: what the broker said of it, or why the trade engine
        // did not send it (notSent, its outcome then Pending).
        SentOrderOutcome outcome;
        QString notSent;
    };
    // A request about to leave: its legs' references, offsets and lots.
    struct Outgoing
    {
        Request request;
        QVector<Leg> legs;
    };
    struct Firing
    {
        Order order;
        double price = 0.0;
        // The lots that went out, all legs together.
        int lots = 0;
        QVector<Leg> legs;
        // The owner was told the trade engine took it (firingAccepted).
        bool shownAccepted = false;
        // The key of the firing: its first leg's reference.
        int key() const { return legs.first().customNo; }
    };
    struct HeldBack
    {
        Order order;
        qint64 sinceMs = 0;
    };

    // The row of the order in flight: a reference with the marker set
    // names two legs, the first's offset is stored.
    Order marked(const Outgoing &out) const;
    // The legs the order's close of that many lots takes now, the closes on
    // their way and those of sent counted; none when that cannot be known
    // (the unit not running, a combination).
    std::optional<QVector<FiringCloseBound::Leg>> closingLegs(const Order &order, int lots,
                                                             const QVector<Outgoing> &sent) const;
    // The request with its legs, a closing one bounded to the lots its
    // account can close now; none when there are none (the order keeps
    // working, why on its row).
    std::optional<Outgoing> bounded(const Request &request, const QVector<Outgoing> &sent);
    // Says what the legs change of the stored close: fewer lots, or lots
    // closed from the other pool.
    void tellLegs(const Order &order, int asked, const QVector<FiringCloseBound::Leg> &legs) const;
    // Says once that the order found nothing to close; the memo for its row.
    QString toldNothingToClose(const Order &order, bool tell);
    // The closes of the account's instrument on their way that its book
    // does not list yet: the legs of the firings followed, and of sent.
    QList<LOCOrderModel> closesOnTheirWay(const QString &tradeId, const QString &instrumentId,
                                          const QList<LOCOrderModel> &listed, const QVector<Outgoing> &sent) const;
    void send(const Outgoing &out, int firingDay);
    // A closing order whose mark was not stored: sent, its mark kept.
    void sendUnmarked(const Outgoing &out, const Order &mark);
    void holdBack(const Request &request);
    // Ends the order's hold-back; how long it lasted (s), -1 when none.
    qint64 endHold(int orderId);
    // Says that the held-back order went out or waits no longer.
    void tellHoldEnded(const Order &order, qint64 heldSecs, const QString &how) const;
    // An order noted as fired without its state stored, loaded working:
    // paused for the trader, or deleted, as its note says; false when it
    // was deleted.
    bool startNoted(const Order &order, UnstoredFirings::Note note);
    // The other half of a stop pair noted deleted at the last exit: deleted
    // where the database shows its partner taken, held otherwise; false
    // when it was deleted.
    bool startNotedHalf(const Order &order, int partnerId);
    // Why the note of a deleted half cannot be trusted here (the partner is
    // not the order's own pair's other half, or not taken); empty when it
    // can.
    QString notedPartnerDoubt(const Order &order, int partnerId) const;
    // The working other halves of the orders held at the start, paused
    // with them.
    void holdPartners(const Rows &held, const Rows &working, const QSet<int> &noted);
    // One try of the start's read: the database's name, the notes of the
    // last run that go by it (once), then the stored orders.
    typename CondOrderStoredRead<Order>::Outcome readStored(Rows *working, Rows *inFlight);
    // The notes of the last run; false when they could not be read.
    bool readNotes(const QString &database);
    // Tells the trader of notes set aside, or read in part.
    void tellNotesFound(UnstoredFirings::Found found) const;
    // What a start does with the orders of notes it cannot prove the
    // database's own.
    static QString heldWords();
    // Names the database that had no name, once the orders its notes name
    // were held (their rows kept to be stored first).
    void nameDatabase();
    // Tells the trader that the start loaded none of the stored orders, as
    // it could not read the notes.
    void startUnread();
    // Paused for the trader at the start, why on its row and in a notice.
    void holdNoted(const Order &order, const QString &told, const QString &memo);
    // Notes the order; when the note cannot be written either, the trader
    // is told what a start after an exit that stored nothing of it does.
    void noteOrTell(const Order &order, UnstoredFirings::Note note);
    void loadStored(const Order &order);
    void track(const Firing &firing, bool stored);
    // The firing and leg of a reference; null when none is followed.
    Firing *firingOf(int customNo);
    static Leg *legOf(Firing &firing, int customNo);
    void answered(int customNo, int result);
    void apply(int customNo, const SentOrderOutcome &outcome);
    // Once every leg of the firing ended: taken when one was (its lots
    // what left), its fate not knowable, not sent by the trade engine, or
    // refused by the broker.
    void concludeIfEnded(int key);
    void conclude(const Firing &firing);
    // Says that a leg refused or not sent left its lots open while another
    // leg of the firing was taken.
    void tellUnclosed(const Firing &firing, int taken) const;
    // Stores the order's settled state and forgets the firing; a triggered
    // row holds lots and its first leg's offset.
    void settle(const Firing &firing, LocalCondOrderState state, int lots = 0);
    // Refused by the broker, or never reached it: back to work, or paused
    // after repeated refusals (CondOrderRefusals).
    void returnToWork(const Firing &firing, const SentOrderOutcome &outcome);
    void tell(const QString &text) const;

    Setup m_setup;
    Owner &m_owner;
    CondOrderFiringStore<Order> m_store;
    CondOrderStoredRead<Order> m_stored;
    // Requests in flight by their first leg's reference, that key by every
    // leg's reference, and by the ids of their orders.
    QMap<int, Firing> m_firings;
    QHash<int, int> m_legs;
    QHash<int, int> m_ids;
    SentOrderTracker m_tracker;
    CondOrderRefusals m_refusals;
    // Held-back orders by id, since when (the clock's milliseconds).
    QHash<int, HeldBack> m_held;
    // Orders told they found nothing to close, until they go out or change.
    QSet<int> m_toldNothingToClose;
    // The notes of the last run were read, by the start or a later try.
    bool m_notesRead = false;
    // The start could not read them: nothing stored is loaded in this run.
    bool m_notesUnreadable = false;
    // The database had no name when the notes were read: it gets one after
    // the start.
    bool m_unnamed = false;
};
