/*
 * Takes condition orders that have come due and follows each one to its outcome at the broker.
 * fire limits closes to what the account's book still allows, stores a triggered mark, then sends
 * one or two legs. answered, report and settleFromList bring results back per leg; once no leg is
 * open, conclude marks the order triggered, puts it back to work or pauses it. The maps filled by
 * track and emptied by settle link order ids and leg numbers to the firing in progress. At
 * start-up the notes file must be read before the stored orders, because it decides which working
 * orders are held instead of armed.
 */
#include "localCondOrder/manager/CondOrderFiringStep.h"

#include "localCondOrder/manager/CloseLegWords.h"
#include "localCondOrder/manager/CondOrderFiringTraits.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"
#include "model/PriceText.h"
#include "util/CodeText.h"
#include "util/CustomNoUtil.h"
#include "util/LogManager.h"
#include "util/PopupManage.h"

#include <algorithm>

#include <easylogging++.h>

namespace {

template <class Order>
QString engineName()
{
    return CondOrderFiringTraits<Order>::engineName();
}

// "价格条件单ID:7 合约：rb2405 ", the order as the trader's texts name it.
template <class Order>
QString named(const Order &order)
{
    return QStringLiteral("%1ID:%2 合约：%3 ").arg(engineName<Order>()).arg(order.id).arg(order.instrumentId);
}

} // namespace

// m_store and m_stored are built from m_setup, not from the parameter, which has been moved from
// by then; m_setup must therefore be declared before both in the class. The two lambdas capture
// this, so the object has to stay at its address for as long as m_stored may call them. Rows from
// a read that succeeds later reach the owner through the second lambda, just as load hands them
// over directly.
template <class Order>
CondOrderFiringStep<Order>::CondOrderFiringStep(Setup setup, Owner &owner)
    : m_setup(std::move(setup))
    , m_owner(owner)
    , m_store({m_setup.inbox, m_setup.clockMs, m_setup.storeRetry})
    , m_stored({m_setup.inbox, m_setup.clockMs, m_setup.storeRetry},
               [this](Rows *working, Rows *inFlight) { return readStored(working, inFlight); },
               [this](const Rows &working, const Rows &inFlight) { m_owner.storedRead(working, inFlight); })
{
}

// Decides what happens when the triggered mark cannot be stored. A close goes out all the same,
// since holding it back could leave a losing position open; an opening order waits, since a
// restart without its mark could open the position twice.
template <class Order>
bool CondOrderFiringStep<Order>::sendsUnmarked(LOCTradeOffsetType offset)
{
    return offset != LOCTradeOffsetType_Open;
}

// The price is a separate argument because the price sent may differ from the one in the order.
// Offset, direction and lots come from the order passed in, so send gives it a copy adjusted to
// the leg: a leg of 2 lots reads "2 手" even when the whole order has 5.
template <class Order>
QString CondOrderFiringStep<Order>::sentText(const QString &engineName, int customNo, const Order &order,
                                             double price)
{
    return QStringLiteral("%1报单：%2 ; %3 %4 %5 %6 %7 手")
        .arg(engineName)
        .arg(customNo)
        .arg(order.instrumentId)
        .arg(PriceText::of(order.instrumentId, price))
        .arg(order.direction == LOCTradeDirectionType_Buy ? QStringLiteral("买") : QStringLiteral("卖"))
        .arg(order.offset == LOCTradeOffsetType_Open ? QStringLiteral("开仓") : QStringLiteral("平仓"))
        .arg(order.orderCount);
}

// Milliseconds are dropped, so firings within one second differ only by their sequence. The
// sequence is narrowed to signed char and has to stay at or below 127. The number is made with
// room for a twin, which bounded gives to the second leg when a close is split over two pools.
template <class Order>
int CondOrderFiringStep<Order>::customNoAt(const QDateTime &at, int sequence)
{
    const QTime time = at.time();
    return CustomNoUtil::getCustomNoWithTwin(CustomNoNormal, time.hour(), time.minute(), time.second(),
                                             static_cast<signed char>(at.date().dayOfWeek()),
                                             static_cast<signed char>(sequence));
}

// Builds the row stored before sending, holding what goes out and not what was asked: an order for
// 5 lots bounded to 3 is stored with 3. The caller must pass at least one leg. Only the first
// leg's offset is stored, as loadStored derives the second from it.
template <class Order>
Order CondOrderFiringStep<Order>::marked(const Outgoing &out) const
{
    Order row = out.request.order;
    row.orderPrice = out.request.price;
    row.orderCount = out.request.lots;
    row.offset = out.legs.first().offset;
    row.condOrderState = LocalCondOrderState_Triggered;
    // The second leg's reference is the first's twin: with the marker set,
    // it names both.
    row.firingRef = out.legs.last().customNo;
    row.firingDay = m_setup.brokerDay(row.accountId);
    return row;
}

// Works in three passes: bound every request, store all marks in one call, then send. A request
// that bounded turns down has already been reported to the owner and leaves no mark. The list of
// marks runs parallel to outgoing, which is why both are indexed by i below.
template <class Order>
void CondOrderFiringStep<Order>::fire(const QVector<Request> &fired)
{
    QVector<Outgoing> outgoing;
    outgoing.reserve(fired.size());
    for (Request request : fired) {
        // A request without a lot count of its own stands for the whole order.
        if (request.lots < 1)
            request.lots = request.order.orderCount;
        // The requests accepted so far are passed along because they are not yet in m_firings or
        // in the account's book. Without them, two stops firing together on a position of 3 lots
        // would each be measured against the full 3.
        if (std::optional<Outgoing> out = bounded(request, outgoing))
            outgoing.append(*out);
    }
    Rows marks;
    marks.reserve(outgoing.size());
    for (const Outgoing &out : outgoing)
        marks.append(marked(out));
    // Stored before the requests go out: an exit while they are on their
    // way leaves triggered orders the next start settles, never one that
    // fires a second time. The settled rows kept so far go first.
    const bool stored = m_store.storeMarks(marks);
    for (int i = 0; i < outgoing.size(); ++i) {
        const Outgoing &out = outgoing.at(i);
        const Order &order = out.request.order;
        // One result covers the whole batch: either every order here goes out with its mark
        // stored, or closes go out unmarked and opening orders are held back.
        if (stored) {
            // A result of -1 means the order was not being held, so nothing is said; 0 is a hold
            // that lasted less than a second and is still reported.
            const qint64 heldSecs = endHold(order.id);
            if (heldSecs >= 0)
                tellHoldEnded(order, heldSecs, QStringLiteral("现已报出"));
            send(out, marks.at(i).firingDay);
        } else if (sendsUnmarked(order.offset)) {
            sendUnmarked(out, marks.at(i));
        } else {
            holdBack(out.request);
        }
    }
}

// firing.order keeps the order as it was, apart from the firing day, while firing.price and
// firing.lots hold what is sent. settle relies on this split to restore the original price and
// lots when the order goes back to work.
template <class Order>
void CondOrderFiringStep<Order>::send(const Outgoing &out, int firingDay)
{
    Firing firing;
    firing.order = out.request.order;
    firing.order.firingDay = firingDay;
    firing.price = out.request.price;
    firing.lots = out.request.lots;
    firing.legs = out.legs;
    // Tracked before the requests leave, so that an answer or report finds its leg through m_legs.
    // An unknown number is ignored by answered, and the firing would then never conclude.
    track(firing, false);
    // A sent order may again find nothing to close on a later firing, and that is then worth
    // telling once more.
    m_toldNothingToClose.remove(firing.order.id);
    for (const Leg &leg : out.legs) {
        Order order = firing.order;
        order.offset = leg.offset;
        order.orderCount = leg.lots;
        const QString text = sentText(engineName<Order>(), leg.customNo, order, firing.price);
        LOG(INFO) << text;
        LogManager::instance()->addLog(LogLevelInfo, text);
        const int customNo = leg.customNo;
        (*m_setup.insert)(order.accountId, order.instrumentId, order.direction, leg.offset, firing.price, leg.lots,
                          customNo, LOCTradeOrderPriceType_LimitPrice, order.hedgeType,
                          [this, post = m_setup.inbox->poster(), customNo](LOCTradeCommandBase *command) {
                              // A null command counts as result 0, which answered takes as
                              // accepted. The answer is posted to the inbox instead of being
                              // handled inside the callback, so it never changes the firing while
                              // this loop is still sending its legs.
                              const int result = command ? command->result : 0;
                              post([this, customNo, result] { answered(customNo, result); });
                          });
    }
}

// Used for closes whose mark could not be stored. The mark is kept for a later write and the
// trader is told what a restart would do, which depends on whether the note was written: with it
// the order is paused at the next start, without it the order may fire again.
template <class Order>
void CondOrderFiringStep<Order>::sendUnmarked(const Outgoing &out, const Order &mark)
{
    // Noted before it leaves: an exit before its mark is stored leaves an
    // order the next start holds instead of arming it again.
    const bool noted = m_store.note(mark.id, {UnstoredFirings::Kind::Sent, 0});
    m_store.keep(mark);
    tell(named(out.request.order)
         + QStringLiteral("的触发状态未能写入本地数据库，平仓单照常报出以免止损落空；该状态在数据库可写时补写，"
                          "若退出前仍未写入，%1，请核对账户委托")
               .arg(noted ? QStringLiteral("下次启动时该单暂停等待处理") : QStringLiteral("重启后该单可能再次触发")));
    send(out, mark.firingDay);
}

// Splits a close over the position pools, counting closes still on their way as if they were in
// the book. No value means there is no book to measure against; an empty list means the book is
// there but nothing can be closed. Callers must keep the two apart, since the first lets the
// request through and the second stops it.
template <class Order>
std::optional<QVector<FiringCloseBound::Leg>> CondOrderFiringStep<Order>::closingLegs(const Order &order, int lots,
                                                                                     const QVector<Outgoing> &sent) const
{
    std::optional<FiringCloseBound::Book> book = m_setup.book(order.accountId);
    // Not running: the trade engine refuses the request, which keeps the
    // order working.
    if (!book)
        return std::nullopt;
    // The book's own orders are passed in so that a close it already lists is not added a second
    // time.
    book->orders += closesOnTheirWay(order.accountId, order.instrumentId, book->orders, sent);
    return FiringCloseBound::legs(*book, order.instrumentId, order.direction, order.offset, lots,
                                  m_setup.separatePools(order.instrumentId));
}

// Asks ahead of firing whether a close would find nothing, and returns the text to show if so. No
// value means go ahead: the order opens, it cancels first, there is no book, or at least one leg
// can be closed. Nothing is sent or stored here.
template <class Order>
std::optional<QString> CondOrderFiringStep<Order>::nothingToClose(const Order &order, bool cancelsFirst, bool tell)
{
    if (order.offset == LOCTradeOffsetType_Open || cancelsFirst)
        return std::nullopt;
    const std::optional<QVector<FiringCloseBound::Leg>> legs = closingLegs(order, order.orderCount, {});
    if (!legs || !legs->isEmpty())
        return std::nullopt;
    return toldNothingToClose(order, tell);
}

// Returns the full text on each call, but logs it only the first time for an order id and only
// when tell is set. send and forget clear the id, after which it can be logged again.
template <class Order>
QString CondOrderFiringStep<Order>::toldNothingToClose(const Order &order, bool tell)
{
    const QString memo = QStringLiteral("触发时账户已无可平仓位（持仓已平，或已有平仓委托），未报出，条件单继续%1")
                             .arg(CondOrderFiringTraits<Order>::workingWord());
    // Said once: the next quotes or checks that find it due find the same.
    if (tell && !m_toldNothingToClose.contains(order.id)) {
        m_toldNothingToClose.insert(order.id);
        const QString text = named(order) + memo;
        LOG(WARNING) << text;
        LogManager::instance()->addLog(LogLevelWarning, text);
    }
    return named(order) + memo;
}

// Turns a request into the legs to send. An opening order, or a close without a book, keeps its
// single leg as asked. A close with nothing left to close is reported to the owner, ended and
// dropped. Otherwise the legs replace the single one: 5 lots asked with pools giving 3 and 1
// become two legs, and the request's lots become 4.
template <class Order>
std::optional<typename CondOrderFiringStep<Order>::Outgoing>
CondOrderFiringStep<Order>::bounded(const Request &request, const QVector<Outgoing> &sent)
{
    const Order &order = request.order;
    Outgoing out{request, {}};
    Leg only;
    only.customNo = request.customNo;
    only.offset = order.offset;
    only.lots = request.lots;
    out.legs.append(only);
    if (order.offset == LOCTradeOffsetType_Open)
        return out;
    const std::optional<QVector<FiringCloseBound::Leg>> legs = closingLegs(order, request.lots, sent);
    if (!legs)
        return out;
    if (legs->isEmpty()) {
        m_owner.firingNotSent(order, toldNothingToClose(order, true));
        // fire never sees this order again in this round, so its end has to be announced here.
        m_owner.firingEnded(order);
        return std::nullopt;
    }
    tellLegs(order, request.lots, *legs);
    out.request.lots = CloseLegWords::lotsOf(*legs);
    out.legs.clear();
    for (const FiringCloseBound::Leg &pool : *legs) {
        Leg leg;
        // The first leg keeps the requested number and the second takes its twin. loadStored
        // counts on this pairing to rebuild both legs from one stored reference, so the scheme has
        // no room for a third leg.
        leg.customNo = out.legs.isEmpty() ? request.customNo : CustomNoUtil::twinOf(request.customNo);
        leg.offset = pool.offset;
        leg.lots = pool.lots;
        out.legs.append(leg);
    }
    return out;
}

// A shortfall, where fewer lots go out than were asked, is raised through tell with its popup.
// Other remarks on the split go to the logs only, and an empty text says nothing.
template <class Order>
void CondOrderFiringStep<Order>::tellLegs(const Order &order, int asked,
                                          const QVector<FiringCloseBound::Leg> &legs) const
{
    const CloseLegWords::Said said = CloseLegWords::of(order.offset, asked, legs);
    if (said.shortfall) {
        tell(named(order) + said.text);
    } else if (!said.text.isEmpty()) {
        // The stop did what it is for: said, not alarmed.
        LOG(WARNING) << named(order) + said.text;
        LogManager::instance()->addLog(LogLevelWarning, named(order) + said.text);
    }
}

// Collects closes of one account and instrument that were sent, or are about to be, but are
// missing from the listed orders. Take a leg of 2 lots: until its number shows up in the book it
// is added here, and from then on the book's own entry counts, so it is never counted as 4.
template <class Order>
QList<LOCOrderModel> CondOrderFiringStep<Order>::closesOnTheirWay(const QString &tradeId, const QString &instrumentId,
                                                                  const QList<LOCOrderModel> &listed,
                                                                  const QVector<Outgoing> &sent) const
{
    QSet<int> refs;
    for (const LOCOrderModel &order : listed)
        refs.insert(order.orderRef);
    QList<LOCOrderModel> onTheirWay;
    const auto add = [&](const Order &order, const QVector<Leg> &legs) {
        if (order.accountId != tradeId || order.instrumentId != instrumentId)
            return;
        for (const Leg &leg : legs) {
            // An ended leg is in the book, or never went out.
            if (leg.stage != Leg::Ended && leg.offset != LOCTradeOffsetType_Open && !refs.contains(leg.customNo))
                onTheirWay.append(
                    FiringCloseBound::onItsWay(instrumentId, order.direction, leg.offset, leg.lots, leg.customNo));
        }
    };
    for (const Firing &firing : m_firings)
        add(firing.order, firing.legs);
    for (const Outgoing &out : sent)
        add(out.request.order, out.legs);
    return onTheirWay;
}

// Ends a firing that produced no request. An order still working is also paused, in the owner's
// view and in the store; one no longer working is left as it is, so a finished order does not come
// back as paused.
template <class Order>
void CondOrderFiringStep<Order>::holdUnsent(const Order &order, bool working, const QString &memo)
{
    if (working) {
        Order row = order;
        row.condOrderState = LocalCondOrderState_Paused;
        m_owner.firingReturned(row, memo);
        // Until the pause is stored, a start pauses it as well.
        writeOwn(row, {UnstoredFirings::Kind::NeverSent, 0});
    }
    m_owner.firingEnded(order);
}

// Reached for opening orders whose mark could not be stored. The order stays working and is tried
// again when it next comes due; m_held remembers since when, for the text given once it goes out.
// The end is announced on repeats too, because each attempt is a firing of its own to the owner.
template <class Order>
void CondOrderFiringStep<Order>::holdBack(const Request &request)
{
    const Order &order = request.order;
    // Said once: until it goes out or waits no longer, the next tries (each
    // quote that meets its condition, each check) are silent.
    if (!heldBack(order.id)) {
        m_held.insert(order.id, {order, m_store.nowMs()});
        const QString text = named(order)
            + QStringLiteral("的触发状态未能写入本地数据库，开仓单暂不报出以免重复开仓，条件单继续%1")
                  .arg(CondOrderFiringTraits<Order>::workingWord());
        tell(text);
        m_owner.firingNotSent(order, text);
        noteOrTell(order, {UnstoredFirings::Kind::NeverSent, 0});
    }
    m_owner.firingEnded(order);
}

// Ends the wait and returns its length in whole seconds, or -1 if the order was not held. A wait
// of 2500 ms gives 2, and a clock set back during the wait gives 0 instead of a negative length,
// which would be mistaken for not held. The entry is erased, so a second call returns -1.
template <class Order>
qint64 CondOrderFiringStep<Order>::endHold(int orderId)
{
    const auto it = m_held.find(orderId);
    if (it == m_held.end())
        return -1;
    const qint64 secs = std::max<qint64>(0, m_store.nowMs() - it->sinceMs) / 1000;
    m_held.erase(it);
    return secs;
}

template <class Order>
void CondOrderFiringStep<Order>::tellHoldEnded(const Order &order, qint64 heldSecs, const QString &how) const
{
    const QString text = named(order)
        + QStringLiteral("此前因触发状态未能写入本地数据库暂缓报出%1秒，%2").arg(heldSecs).arg(how);
    LOG(INFO) << text;
    LogManager::instance()->addLog(LogLevelInfo, text);
}

// Drops what is remembered about an order's refusals and messages when it is changed, deleted or
// expired, so that a changed order starts afresh.
template <class Order>
void CondOrderFiringStep<Order>::forget(int orderId)
{
    m_refusals.forget(orderId);
    m_toldNothingToClose.remove(orderId);
    if (!heldBack(orderId))
        return;
    // Copied out first, because endHold erases the entry this value comes from.
    const Order order = m_held.value(orderId).order;
    tellHoldEnded(order, endHold(orderId), QStringLiteral("现不再等待（条件单已修改、删除或过期）"));
}

// Turns a waiting order into a paused one. Reference and day are cleared because nothing went out
// under them. The row is kept for a later write, and the note covers an exit before that write
// succeeds.
template <class Order>
void CondOrderFiringStep<Order>::pauseHeldBack(const Order &order, const QString &why)
{
    const qint64 heldSecs = endHold(order.id);
    Order row = order;
    row.condOrderState = LocalCondOrderState_Paused;
    row.firingRef = 0;
    row.firingDay = 0;
    m_store.keep(row);
    tell(named(order) + why + QStringLiteral("（此前暂缓报出%1秒）").arg(std::max<qint64>(heldSecs, 0)));
    m_owner.firingReturned(row, why);
    // Until the pause is stored, a start pauses it as well.
    noteOrTell(order, {UnstoredFirings::Kind::NeverSent, 0});
}

// Tries the database first and falls back to two things together: the row is kept to be written
// later, and a note tells the next start how to treat the order if that write never comes.
template <class Order>
void CondOrderFiringStep<Order>::writeOwn(const Order &row, UnstoredFirings::Note note)
{
    if (m_store.write(row))
        return;
    m_store.keep(row);
    noteOrTell(row, note);
}

template <class Order>
void CondOrderFiringStep<Order>::holdOtherHalf(const Order &half, int partnerId)
{
    // Its partner may have traded: armed, the half could close the position
    // a second time.
    Order row = half;
    row.condOrderState = LocalCondOrderState_Paused;
    row.firingRef = 0;
    row.firingDay = 0;
    tell(named(half)
         + QStringLiteral("已暂停：关联的条件单ID:%1的报单结果无法确认，可能已成交，请核对账户委托后再决定是否启动")
               .arg(partnerId));
    m_owner.firingReturned(row, QStringLiteral("关联的条件单ID:%1报单结果无法确认，已暂停：请核对账户委托").arg(partnerId));
    writeOwn(row, {UnstoredFirings::Kind::PartnerUnknown, partnerId});
}

// The last resort when neither the database nor the notes file takes the state: the trader is told
// that the order will work as usual after a restart. For a half whose partner was accepted the
// text also asks for its deletion, since it would otherwise be armed beside a position already
// closed.
template <class Order>
void CondOrderFiringStep<Order>::noteOrTell(const Order &order, UnstoredFirings::Note note)
{
    if (m_store.note(order.id, note))
        return;
    // A later start that cannot read the file loads no order at all.
    QString text = named(order)
        + (m_store.notesUnread()
               ? QStringLiteral("的状态未能写入本地数据库，也未能记入触发记录文件（该文件本次启动时未能读取，不予改写）："
                                "若退出前仍未写入，此后能读取该文件的启动时该单照常工作")
               : QStringLiteral("的状态未能写入本地数据库，也未能记入触发记录文件：若退出前仍未写入，下次启动时该单照常工作"));
    if (note.kind == UnstoredFirings::Kind::PartnerTaken)
        text += QStringLiteral("（关联的条件单ID:%1已被柜台接受），请届时删除该单").arg(note.partner);
    tell(text);
}

// Registers a firing under each leg number, its key and its order id; settle has to undo all of
// it. The stored flag tells the tracker whether the firing comes from the database or was just
// made.
template <class Order>
void CondOrderFiringStep<Order>::track(const Firing &firing, bool stored)
{
    const Order &order = firing.order;
    for (const Leg &leg : firing.legs) {
        m_tracker.track({order.accountId, leg.customNo, order.direction, leg.offset}, order.firingDay, stored);
        m_legs.insert(leg.customNo, firing.key());
    }
    m_firings.insert(firing.key(), firing);
    m_ids.insert(order.id, firing.key());
}

// The pointer leads into m_firings, so it must not be used after settle has removed the firing. No
// match gives null, which callers treat as a report that is not theirs.
template <class Order>
typename CondOrderFiringStep<Order>::Firing *CondOrderFiringStep<Order>::firingOf(int customNo)
{
    const auto key = m_legs.constFind(customNo);
    if (key == m_legs.cend())
        return nullptr;
    const auto it = m_firings.find(*key);
    return it == m_firings.end() ? nullptr : &*it;
}

template <class Order>
typename CondOrderFiringStep<Order>::Leg *CondOrderFiringStep<Order>::legOf(Firing &firing, int customNo)
{
    for (Leg &leg : firing.legs) {
        if (leg.customNo == customNo)
            return &leg;
    }
    return nullptr;
}

// Takes up the stored orders in a fixed sequence. Orders in flight are tracked first, then noted
// orders are held or deleted, then the other halves of held orders are paused, and only then are
// the accounts settled, which needs the tracked firings to be in place.
template <class Order>
void CondOrderFiringStep<Order>::start(const Rows &inFlight, const Rows &working)
{
    QSet<QString> accounts;
    for (const Order &order : inFlight) {
        loadStored(order);
        accounts.insert(order.accountId);
    }
    QSet<int> noted;
    Rows held;
    for (const Order &order : working) {
        if (const UnstoredFirings::Note *note = m_store.noted(order.id)) {
            noted.insert(order.id);
            // False means the order was deleted. It then stays out of held, so its partner is not
            // paused on its account.
            if (startNoted(order, *note))
                held.append(order);
        }
    }
    // The others noted are known to the database now, which was read (in
    // flight, fired, expired or deleted): nothing of theirs is armed.
    m_store.keepNotesOf(noted);
    holdPartners(held, working, noted);
    if (m_unnamed)
        nameDatabase();
    // An account already logged in has its orders in its unit's book; the
    // others settle with the list of their login.
    for (const QString &account : qAsConst(accounts)) {
        if (const std::optional<FiringCloseBound::Book> book = m_setup.book(account))
            settleFromList(account, book->orders);
    }
}

// Runs only when the database had no name at the time the notes were read. The flag is cleared
// first, so the naming is posted once.
template <class Order>
void CondOrderFiringStep<Order>::nameDatabase()
{
    m_unnamed = false;
    // After the rows of the orders just held, which the inbox stores first:
    // until the database has its name, the notes file names none, and a
    // start after an exit holds what it notes again.
    m_setup.inbox->post([this] { m_store.named(condOrderNameDatabase()); });
}

// Rebuilds a firing from its marked row. The row holds what was sent, so an order that goes back
// to work from here has that price and those lots. Both legs start as accepted, since no answer
// from the earlier run can still arrive and only the account's orders can settle them.
template <class Order>
void CondOrderFiringStep<Order>::loadStored(const Order &order)
{
    Firing firing;
    firing.order = order;
    firing.order.condOrderState = LocalCondOrderState_Normal;
    firing.price = order.orderPrice;
    firing.lots = order.orderCount;
    // A reference with the marker set is a second leg's: the first is its
    // twin with the marker clear, of the stored offset, the second of the
    // other pool. How the lots were split is not stored: each leg counts
    // them all while on its way.
    const int ref = order.firingRef;
    // twinOf leaves a number that already has the marker unchanged, which is how the two cases are
    // told apart. A stored 4569 with the marker set means legs 4568 and 4569; a stored 4568 means
    // that leg alone.
    const bool twoLegs = CustomNoUtil::twinOf(ref) == ref;
    Leg first;
    first.customNo = twoLegs ? ref - 1 : ref;
    first.offset = order.offset;
    first.lots = order.orderCount;
    first.stage = Leg::Accepted;
    firing.legs.append(first);
    if (twoLegs) {
        Leg second = first;
        second.customNo = ref;
        second.offset = FiringCloseBound::otherPool(order.offset);
        firing.legs.append(second);
    }
    firing.shownAccepted = true;
    LOG(INFO) << named(order) + QStringLiteral("上次退出时报单%1尚未确认，等待账户委托确认").arg(order.firingRef);
    track(firing, true);
}

// False means the rows were not read this time and the owner has been given nothing; notLoadedText
// has the reason.
template <class Order>
bool CondOrderFiringStep<Order>::load()
{
    Rows working;
    Rows inFlight;
    if (!m_stored.read(&working, &inFlight))
        return false;
    m_owner.storedRead(working, inFlight);
    return true;
}

// Reads the notes once, then the orders as often as needed. Failed can be tried again, while
// GivenUp is final for this run.
template <class Order>
typename CondOrderStoredRead<Order>::Outcome CondOrderFiringStep<Order>::readStored(Rows *working, Rows *inFlight)
{
    using Outcome = typename CondOrderStoredRead<Order>::Outcome;
    if (!m_notesRead) {
        // The notes go by the database they were written for: its name is a
        // read of the database like the orders', tried again with them.
        const std::optional<QString> database = condOrderDatabaseIdentity();
        if (!database)
            return Outcome::Failed;
        // Unread notes may hold any stored order: none is loaded, and no
        // note is forgotten.
        if (!readNotes(*database)) {
            startUnread();
            return Outcome::GivenUp;
        }
        m_notesRead = true;
        // An empty name, unlike a missing one, is a successful read of a database not named yet;
        // start gives it its name later.
        m_unnamed = database->isEmpty();
    }
    // Both lists count or neither does. Working orders without those in flight would leave sent
    // requests untracked, so a half-finished read is emptied before it is reported as failed.
    bool read = true;
    *working = CondOrderFiringTraits<Order>::readWorking(&read);
    if (read)
        *inFlight = CondOrderFiringTraits<Order>::readInFlight(&read);
    if (read)
        return Outcome::Read;
    working->clear();
    inFlight->clear();
    return Outcome::Failed;
}

// An empty refusal means the action may go ahead. Otherwise the trader is told and true tells the
// caller to stop.
template <class Order>
bool CondOrderFiringStep<Order>::refusesUnread(const QString &what) const
{
    const QString refusal = unreadRefusal(what);
    if (refusal.isEmpty())
        return false;
    tell(refusal);
    return true;
}

// Only an unreadable file stops the loading. Damaged notes, or notes of a doubtful origin, are
// reported and still used, because pausing an order too many costs less than firing one twice.
template <class Order>
bool CondOrderFiringStep<Order>::readNotes(const QString &database)
{
    const UnstoredFirings::Found found = m_store.prepare(database);
    tellNotesFound(found);
    return found != UnstoredFirings::Found::Unreadable;
}

// The texts are filled with the arg overload that takes several values at once: it replaces every
// place in one pass, so a file path that happens to contain "%3" is left as it is. An unreadable
// file is passed over here because startUnread reports it.
template <class Order>
void CondOrderFiringStep<Order>::tellNotesFound(UnstoredFirings::Found found) const
{
    const QString engine = engineName<Order>();
    switch (found) {
    case UnstoredFirings::Found::Damaged:
        tell(QStringLiteral("%1的触发记录文件%2内容有误，只取其中可读的记录：上次运行中状态未能写入本地数据库的%1"
                            "可能未被暂停而再次触发，请核对账户委托")
                 .arg(engine, m_store.notesPath()));
        break;
    case UnstoredFirings::Found::OtherDatabase:
        tell(QStringLiteral("%1的触发记录文件%2写明属于另一个本地数据库（本地数据库已被删除或替换、其标识被改动，"
                            "或该文件来自另一数据目录），无法确认属于本数据库，原文件已移至%3：%4")
                 .arg(engine, m_store.notesPath(), m_store.notesAside(), heldWords()));
        break;
    case UnstoredFirings::Found::NoDatabase:
        tell(QStringLiteral("%1的触发记录文件%2未写明属于哪个本地数据库（旧版本所写，或该行已损坏），原文件已移至%3：%4")
                 .arg(engine, m_store.notesPath(), m_store.notesAside(), heldWords()));
        break;
    case UnstoredFirings::Found::UnnamedDatabase:
        tell(QStringLiteral("本地数据库的标识缺失或无法识别（被删除、改动，或为旧版本所建的副本），%1的触发记录文件%2"
                            "无法确认属于本数据库，原文件已移至%3：%4")
                 .arg(engine, m_store.notesPath(), m_store.notesAside(), heldWords()));
        break;
    case UnstoredFirings::Found::Read:
    case UnstoredFirings::Found::Unreadable:
        break;
    }
}

template <class Order>
QString CondOrderFiringStep<Order>::heldWords()
{
    return QStringLiteral("其中记有的%1仍在工作的一律暂停，不予删除，请核对账户委托后再决定是否启动").arg(engineName<Order>());
}

// Tells the two reasons apart: an unreadable notes file needs a restart after it has been looked
// at, while the other reason is worded by the stored read itself.
template <class Order>
QString CondOrderFiringStep<Order>::notLoadedText() const
{
    if (!m_notesUnreadable)
        return m_stored.notLoadedText();
    return QStringLiteral("已保存的%1本次未加载：触发记录文件%2未能读取，请检查该文件后重新启动程序")
        .arg(engineName<Order>(), m_store.notesPath());
}

template <class Order>
void CondOrderFiringStep<Order>::startUnread()
{
    m_notesUnreadable = true;
    tell(QStringLiteral("%1的触发记录文件%2未能读取，其中可能记有上次运行中已触发而状态未能写入本地数据库的%1："
                        "已保存的%1本次均未加载，不会触发；该文件未作改动，请检查该文件后重新启动程序")
             .arg(engineName<Order>(), m_store.notesPath()));
}

// Returns true if the order was held and false if it was deleted. Just one kind of note can lead
// to a deletion; the other three pause the order with a text of their own.
template <class Order>
bool CondOrderFiringStep<Order>::startNoted(const Order &order, UnstoredFirings::Note note)
{
    const QString partner = QString::number(note.partner);
    switch (note.kind) {
    case UnstoredFirings::Kind::PartnerTaken:
        return startNotedHalf(order, note.partner);
    case UnstoredFirings::Kind::PartnerUnknown:
        holdNoted(order,
                  QStringLiteral("上次运行中因关联的条件单ID:%1的报单结果无法确认而暂停，但其状态未能写入本地数据库："
                                 "仍暂停，请核对账户委托后再决定是否启动")
                      .arg(partner),
                  QStringLiteral("关联的条件单ID:%1报单结果无法确认，已暂停：请核对账户委托").arg(partner));
        return true;
    case UnstoredFirings::Kind::NeverSent:
        holdNoted(order,
                  QStringLiteral("上次运行中条件已满足，但其状态未能写入本地数据库，未曾报出：已暂停，确认后请重新启动"),
                  QStringLiteral("上次条件满足时状态未能写入数据库，未曾报出，已暂停：确认后请重新启动"));
        return true;
    case UnstoredFirings::Kind::Sent:
        break;
    }
    // The note says its request went out, and it may have traded: armed
    // again it could go out twice. A damaged note may name an order that
    // never fired, so the words say what the note says, not what happened.
    holdNoted(order,
              QStringLiteral("据触发记录，上次运行中已报出（是否确已报出无法确认），但其状态未能写入本地数据库："
                             "为免重复报单已暂停，请核对账户委托后再决定是否启动"),
              QStringLiteral("据触发记录上次已报出，状态未能写入数据库，已暂停：请核对账户委托"));
    return true;
}

// Carries out a deletion that an earlier run could not store, but only if the database itself
// confirms that the partner was taken. Any doubt, or a deletion that fails, pauses the half
// instead, which the trader can still undo.
template <class Order>
bool CondOrderFiringStep<Order>::startNotedHalf(const Order &order, int partnerId)
{
    const QString doubt = notedPartnerDoubt(order, partnerId);
    if (doubt.isEmpty() && m_owner.deleteNotedHalf(order, partnerId)) {
        const QString text = named(order)
            + QStringLiteral("上次运行中因关联的条件单ID:%1已被柜台接受而删除，但删除未能写入本地数据库：现已删除")
                  .arg(partnerId);
        LOG(INFO) << text;
        LogManager::instance()->addLog(LogLevelInfo, text);
        return false;
    }
    holdNoted(order,
              QStringLiteral("据触发记录，上次运行中因关联的条件单ID:%1已被柜台接受而删除，但删除未能写入本地数据库；"
                             "%2，不予删除：已暂停，请核对账户委托后再决定是否启动")
                  .arg(partnerId)
                  .arg(doubt.isEmpty() ? QStringLiteral("删除未能完成") : doubt),
              QStringLiteral("关联的条件单ID:%1是否已成交无法确认，未删除，已暂停：请核对账户委托").arg(partnerId));
    return true;
}

// Returns the reason not to rely on the note, or an empty string if there is none. The checks run
// from the file's origin through the partner's row to its state, and the first that fails gives
// the text.
template <class Order>
QString CondOrderFiringStep<Order>::notedPartnerDoubt(const Order &order, int partnerId) const
{
    // A note of another database's (restored, renumbered from 1), or a
    // damaged digit, names some other order: only the order's own pair, as
    // the database shows it, is trusted.
    if (!m_store.notesProven())
        return QStringLiteral("该记录文件无法确认属于本数据库");
    Order partner;
    bool found = false;
    if (!CondOrderFiringTraits<Order>::readOne(partnerId, &partner, &found))
        return QStringLiteral("未能从本地数据库读出条件单ID:%1").arg(partnerId);
    if (!found || !CondOrderFiringTraits<Order>::otherHalves(order, partner))
        return QStringLiteral("本地数据库中条件单ID:%1不是该单所在止损止盈对的另一半").arg(partnerId);
    // Settled triggered: the broker took it. In flight, its settlement
    // decides (the half is deleted then if it was taken).
    if (partner.condOrderState != LocalCondOrderState_Triggered || partner.firingRef != 0)
        return QStringLiteral("本地数据库中条件单ID:%1未显示已被柜台接受").arg(partnerId);
    return QString();
}

// If orders 7 and 8 are halves of one pair and only 7 has a note, holding 7 alone would leave 8
// armed while 7 may already have closed the position. Half 8 is paused too; the paused set keeps
// it from being reported twice if more than one held order matches it.
template <class Order>
void CondOrderFiringStep<Order>::holdPartners(const Rows &held, const Rows &working, const QSet<int> &noted)
{
    QSet<int> paused;
    for (const Order &order : held) {
        for (const Order &half : working) {
            // A half noted itself went by its own note.
            if (noted.contains(half.id) || paused.contains(half.id)
                || !CondOrderFiringTraits<Order>::otherHalves(order, half))
                continue;
            paused.insert(half.id);
            holdNoted(half,
                      QStringLiteral("同一止损止盈对中关联的条件单ID:%1本次启动时已暂停待核对，该单一并暂停以免重复平仓："
                                     "请核对账户委托后再决定是否启动")
                          .arg(order.id),
                      QStringLiteral("关联的条件单ID:%1暂停待核对，一并暂停：请核对账户委托").arg(order.id));
        }
    }
}

// The told text goes to the trader and the shorter memo goes to the owner with the order. The row
// is only kept here, so the note has to remain until the pause reaches the database.
template <class Order>
void CondOrderFiringStep<Order>::holdNoted(const Order &order, const QString &told, const QString &memo)
{
    Order row = order;
    row.condOrderState = LocalCondOrderState_Paused;
    row.firingRef = 0;
    row.firingDay = 0;
    m_store.keep(row);
    // Notes that may be another database's hold all the same: said so.
    tell(named(order) + told
         + (m_store.notesProven() ? QString() : QStringLiteral("（所据触发记录文件无法确认属于本数据库）")));
    m_owner.firingReturned(row, memo);
}

// Handles the trade engine's answer for one leg. Only a leg still in the Sent stage is accepted,
// so a repeated answer changes nothing. A refusal ends that leg alone; the firing concludes once
// its other leg has ended as well.
template <class Order>
void CondOrderFiringStep<Order>::answered(int customNo, int result)
{
    Firing *firing = firingOf(customNo);
    Leg *leg = firing ? legOf(*firing, customNo) : nullptr;
    if (!leg || leg->stage != Leg::Sent)
        return;
    const int key = firing->key();
    if (result != 0) {
        // Refused: the order keeps working, so a protection is never lost.
        const QString text = QStringLiteral("%1被触发时，下单时返回了服务器端错误，%2")
                                 .arg(engineName<Order>(), tradeCommandResultText(result));
        LOG(ERROR) << text;
        LogManager::instance()->addLog(LogLevelError, text);
        leg->stage = Leg::Ended;
        leg->notSent = text;
        concludeIfEnded(key);
        return;
    }
    leg->stage = Leg::Accepted;
    // The broker's report can overtake this answer. The tracker then hands over the outcome here
    // and apply uses it at once; a pending outcome leaves the leg waiting.
    const SentOrderOutcome early = m_tracker.accepted(customNo);
    // Refused already: the order shows triggered only once a leg may stand.
    if (early.outcome != SentOrderOutcome::Rejected && !firing->shownAccepted) {
        firing->shownAccepted = true;
        const Order order = firing->order;
        m_owner.firingAccepted(order);
    }
    apply(customNo, early);
}

template <class Order>
void CondOrderFiringStep<Order>::report(const QString &tradeId, const LOCOrderModel &order,
                                        const SentOrderOutcome &outcome)
{
    if (const auto settled = m_tracker.report(tradeId, order, outcome))
        apply(settled->first, settled->second);
}

// A complete list can also settle by absence: a leg that should be in today's orders and is not
// there comes back as Missing. The results are held in a local list because apply can make the
// tracker forget legs while the loop is running.
template <class Order>
void CondOrderFiringStep<Order>::settleFromList(const QString &tradeId, const QList<LOCOrderModel> &list)
{
    const int day = m_setup.brokerDay(tradeId);
    const QList<QPair<int, SentOrderOutcome>> settled = m_tracker.settle(tradeId, list, day);
    for (const auto &entry : settled)
        apply(entry.first, entry.second);
}

// Ends a leg only from the Accepted stage, so the first final outcome stands and later ones are
// ignored.
template <class Order>
void CondOrderFiringStep<Order>::apply(int customNo, const SentOrderOutcome &outcome)
{
    Firing *firing = firingOf(customNo);
    Leg *leg = firing ? legOf(*firing, customNo) : nullptr;
    if (!leg || leg->stage != Leg::Accepted || outcome.outcome == SentOrderOutcome::Pending)
        return;
    leg->stage = Leg::Ended;
    leg->outcome = outcome;
    concludeIfEnded(firing->key());
}

// A firing with two legs waits for both, because the fate of the order depends on their results
// together.
template <class Order>
void CondOrderFiringStep<Order>::concludeIfEnded(int key)
{
    const auto it = m_firings.constFind(key);
    if (it == m_firings.cend())
        return;
    for (const Leg &leg : it->legs) {
        if (leg.stage != Leg::Ended)
            return;
    }
    conclude(*it);
}

// Decides the order's fate from its ended legs. Lots taken or in doubt outweigh the rest and make
// it triggered. With none of those, a broker's refusal goes through returnToWork, and legs the
// trade engine never sent leave the order working.
template <class Order>
void CondOrderFiringStep<Order>::conclude(const Firing &ended)
{
    // A copy, because settle removes the entry that the argument refers to while its legs are
    // still needed below.
    const Firing firing = ended;
    const Order &order = firing.order;
    int taken = 0;
    int unknowable = 0;
    const Leg *refused = nullptr;
    const Leg *notSent = nullptr;
    for (const Leg &leg : firing.legs) {
        if (!leg.notSent.isEmpty())
            notSent = notSent ? notSent : &leg;
        else if (leg.outcome.outcome == SentOrderOutcome::Accepted)
            taken += leg.lots;
        else if (leg.outcome.outcome == SentOrderOutcome::Unknowable)
            unknowable += leg.lots;
        else
            refused = refused ? refused : &leg;
    }
    if (taken > 0 || unknowable > 0) {
        // What left may have traded: the order is not sent again.
        settle(firing, LocalCondOrderState_Triggered, std::min(firing.lots, taken + unknowable));
        if (refused || notSent)
            tellUnclosed(firing, taken + unknowable);
        if (unknowable > 0)
            tell(QStringLiteral("%1上次报单的结果无法确认，条件单按已触发处理，请检查账户委托：ID:%2 合约：%3")
                     .arg(engineName<Order>())
                     .arg(order.id)
                     .arg(order.instrumentId));
        if (taken > 0) {
            m_refusals.forget(order.id);
            m_owner.firingTaken(order);
        } else {
            m_owner.firingUnknowable(order);
        }
        m_owner.firingEnded(order);
        return;
    }
    if (!refused) {
        // The trade engine sent none of it.
        settle(firing, LocalCondOrderState_Normal);
        m_owner.firingNotSent(order, notSent->notSent);
        m_owner.firingEnded(order);
        return;
    }
    returnToWork(firing, refused->outcome);
}

// Lists the legs that did not go through, each with its reason. Legs taken or in doubt get no
// reason and are left out; their lots are the count given at the end.
template <class Order>
void CondOrderFiringStep<Order>::tellUnclosed(const Firing &firing, int taken) const
{
    QStringList open;
    for (const Leg &leg : firing.legs) {
        QString why;
        if (!leg.notSent.isEmpty())
            why = QStringLiteral("未能报出（%1）").arg(leg.notSent);
        else if (leg.outcome.outcome == SentOrderOutcome::Missing)
            why = QStringLiteral("报单未到达交易柜台");
        else if (leg.outcome.outcome == SentOrderOutcome::Rejected)
            why = QStringLiteral("报单被拒绝（%1）").arg(leg.outcome.reason);
        if (!why.isEmpty())
            open << QStringLiteral("%1%2手%3").arg(offsetFlagText(leg.offset)).arg(leg.lots).arg(why);
    }
    tell(named(firing.order)
         + QStringLiteral("%1，该部分未能平仓；另%2手已报出，条件单按已触发处理，请核对持仓")
               .arg(open.join(QStringLiteral("，")))
               .arg(taken));
}

// Keeps the final row for storing and clears the firing from the maps and the tracker. lots
// matters only for a triggered order. Clearing the reference also marks the row as settled: a
// triggered row with a reference counts as still in flight at the next start.
template <class Order>
void CondOrderFiringStep<Order>::settle(const Firing &firing, LocalCondOrderState state, int lots)
{
    Order row = firing.order;
    row.condOrderState = state;
    // A fired order's row holds what left; one back at work, what it was.
    if (state == LocalCondOrderState_Triggered) {
        row.orderPrice = firing.price;
        row.orderCount = lots;
        row.offset = firing.legs.first().offset;
    }
    row.firingRef = 0;
    row.firingDay = 0;
    m_store.keep(row);
    m_ids.remove(firing.order.id);
    for (const Leg &leg : firing.legs) {
        m_legs.remove(leg.customNo);
        m_tracker.forget(leg.customNo);
    }
    m_firings.remove(firing.key());
}

// Puts a refused order, or one that never arrived, back to work unless the owner no longer wants
// it or the refusals so far call for another state. The order is returned with its original price
// and lots, not those of the failed request.
template <class Order>
void CondOrderFiringStep<Order>::returnToWork(const Firing &firing, const SentOrderOutcome &outcome)
{
    const Order &fired = firing.order;
    // Absent from the account's orders of today, all of which are listed:
    // it never reached the broker.
    const bool missing = outcome.outcome == SentOrderOutcome::Missing;
    const QString what = missing ? QStringLiteral("报单未到达交易柜台") : QStringLiteral("报单被拒绝");
    QString why = QStringLiteral("%1%2，条件单恢复为%3：ID:%4 合约：%5")
                      .arg(engineName<Order>(), what, CondOrderFiringTraits<Order>::workingWord())
                      .arg(fired.id)
                      .arg(fired.instrumentId);
    QString memo = what;
    if (!missing) {
        why += QStringLiteral(" 原因：%1").arg(outcome.reason);
        memo += QStringLiteral("：%1").arg(outcome.reason);
    }
    // Settled before the engine is asked: its own row of the order (the
    // deletion of one it no longer wants) is stored after.
    settle(firing, LocalCondOrderState_Normal);
    if (m_owner.firingSuperseded(fired, memo)) {
        m_owner.firingEnded(fired);
        return;
    }
    // Asked again, a close refused for lots beyond those held asks for what
    // the book holds now: not a repeat of the refusal when that is less.
    bool heldLess = false;
    // Say 5 lots were sent and refused as more than those held. If the book now allows 3, the next
    // try asks for less and heldLess is true; if it still allows 5, or there is no book, the same
    // request would go out again and it stays false.
    if (outcome.closeShortfall) {
        const std::optional<QVector<FiringCloseBound::Leg>> legs = closingLegs(fired, firing.lots, {});
        heldLess = legs && CloseLegWords::lotsOf(*legs) < firing.lots;
    }
    const CondOrderRefusals::Verdict verdict =
        m_refusals.note(fired.id, fired.instrumentId, outcome, engineName<Order>(), why, memo, heldLess);
    // The firing is already gone from the maps; this second call serves to keep a row with the
    // verdict's state, which replaces the working state settled above.
    if (verdict.state != LocalCondOrderState_Normal)
        settle(firing, verdict.state);
    Order order = fired;
    order.condOrderState = verdict.state;
    order.firingRef = 0;
    order.firingDay = 0;
    m_owner.firingReturned(order, verdict.memo);
    m_owner.firingEnded(order);
    tell(verdict.told);
}

// For what the trader must act on: an error in both logs and a popup titled with the engine's
// name. Lesser news is written to the logs directly, without a popup.
template <class Order>
void CondOrderFiringStep<Order>::tell(const QString &text) const
{
    LOG(ERROR) << text;
    LogManager::instance()->addLog(LogLevelError, text);
    emit PopupManage::instance()->ShowInfomation(engineName<Order>(), text);
}

// The member templates are defined in this source file, so other sources can link only against the
// order types instantiated here. A further type needs a line of its own and a matching
// CondOrderFiringTraits.
template class CondOrderFiringStep<LocalPriceCondOrderModel>;
template class CondOrderFiringStep<LocalTimeCondOrderModel>;
