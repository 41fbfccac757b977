#pragma once

#include "localStrategy/IStrategyContext.h"
#include "localStrategy/StrategyOrders.h"
#include "localStrategy/StrategyRequests.h"
#include "localStrategy/StrategyThread.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"
#include "model/StrategyModel.h"
#include "model/TraderData.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

// The frame of the algorithmic strategies: the record, the life cycle
// (start, pause, stop) and the rules the strategies share for re-sending and
// counting their orders. Its parts: the book of what it sent and what became
// of it (StrategyOrders), its requests and their order numbering
// (StrategyRequests), its thread (StrategyThread); the price bases and the
// price normalisation are StrategyPricing's.
//
// Threads: the object lives on a thread of its own, which launch() starts
// once the creating thread has set the strategy up: the thread's start hands
// that set-up over, so nothing of it crosses in Qt's event queue. Its timer,
// its step and every slot run there. The manager
// reads the record through modelCopy()/status() and the two flags from its
// own thread: the strategy's thread writes the record only under
// modelMutex, and reads it without the lock (it is the only writer).
//
// The strategy's orders are those it placed, known by their keys (session,
// front and reference): another terminal or session may use the same
// reference, and its orders are none of the strategy's. Every fill of an own
// order counts as the trade engine tells it, once (AccountLedger), live,
// while the strategy is paused, or made while the link was down; every own
// order ends once, whatever its replayed returns say after that.
//
// Re-sends never over-trade: the order being replaced stays counted (its
// fills still count) until its cancel is confirmed or it is found finished;
// only then is its untraded remainder sent again. An end the broker never
// told (the client ended the order because a list of the broker's lacked it)
// proves nothing left the market: nothing is sent again then, and a running
// strategy stops, naming the order and its untraded lots.
//
// Across a trading day (doTradingDayChanged): the broker ends the day's
// working orders with the day, without a return. When the account stayed
// logged in through the change, every report of the day before came before
// the news of it, so an own order of the day before ends then with what its
// fills counted, and its untraded lots are sent again on the new day: the
// strategy finishes with exactly its total, unless the new day's statement
// awaits confirmation when it next orders (the manager then refuses the
// order and it stops). When the account was not (a
// login brought the new day), fills of the day before made while no unit
// watched are never told: a strategy with an order whose end it has not
// seen stops, and says why, rather than trade what may have traded.
//
// A stopped strategy sends nothing more, but its orders that still work stay
// in the market: it follows them until each has ended and its fills are
// told (or no report of it can come any more: its day ended, its insert was
// refused, its account is gone), so its traded volume stays the truth; only
// then does its thread end. Every stop and its reason go to the log file.
// An account that logs out or is removed takes its strategies with it: each
// stops and follows nothing more (doAccountLeft), saying so on its row. An
// order a login's list of the same day no longer holds is followed no more
// either: no report of it can come (doOrdersUnlisted).
class BaseStrategy : public QObject
{
    Q_OBJECT

public:
    using RandomSource = std::function<quint32()>;
    using Clock = std::function<QDateTime()>;

    // sendCount of an order whose re-send limit is reached, and mark of a
    // standing order: it stays in the market.
    static constexpr int standingMark = StrategyRequests::standingMark;

    // Without an own thread the object stays on the creating thread (tests
    // drive the step themselves). The own thread starts with launch().
    explicit BaseStrategy(IStrategyContext *context, bool ownThread = true);
    ~BaseStrategy() override;

    // Any thread.
    StrategyModel modelCopy() const;
    int status() const;
    // Before the start, from the creating thread.
    void setModel(const StrategyModel &copy);
    void setCreateTime(const QTime &time);
    void setRandomSource(RandomSource source);
    void setClock(Clock source);

    // Reads the parameters; false refuses the strategy. Called before the
    // first start, while nothing runs on the strategy's thread.
    virtual bool parseParam() = 0;
    // One step; the 1000 ms timer runs it while the strategy runs.
    virtual void step() = 0;
    // Starts the strategy once it is set up and its parameters are read,
    // from the creating thread: its own thread begins, and doStart runs there.
    void launch();

    // Wraps a completion of a request made on the strategy's thread: the
    // thread is kept alive until every such completion has run.
    LOCTradeCommandCallback trackedCallback(const LOCTradeCommandCallback &callback);
    // Stopped and its thread ended: the manager may delete it.
    bool isReleasable() const;
    // On the strategy's thread: the trade engine refused an order after it
    // handed out its key; no report of it will come. The refusal, when
    // given, goes to the log with the order's reference.
    void orderNotPlaced(const QString &orderKey, const QString &refusal);
    // Exit: stops the strategy and ends its thread, whatever is in flight.
    void shutdown();
    // On the strategy's thread, right after a stop was asked for
    // (signalStop): a line that says more than the stop's reason, logged
    // after the stop's own lines, so that the row shows it last.
    void explainStop(const QString &text);

    std::atomic<bool> logChanged{false};
    std::atomic<bool> finished{false};

signals:
    void signalStatusChanged(int strategyId);
    void signalFinished(int strategyId);
    void signalError(int strategyId);
    void signalStart();
    void signalPause();
    void signalStop(QString reason);
    void signalQuoteUpdate(InstrumentQuoteModel quote);
    void signalOrderUpdate(QString tradeId, QList<LOCOrderModel> orders);
    void signalTradeUpdate(QString tradeId, QList<LOCTradeModel> trades);
    void signalOrderError(LOCOrderModel order, QString errorMsg);
    void signalTradingDayChanged(QString tradingDay, QStringList dayOrders, bool watchedThrough);
    void signalOrdersUnlisted(QStringList orderKeys);
    void signalAccountLeft(QString why);

public slots:
    virtual void doStart();
    virtual void doStop(QString reason);
    virtual void doPause();
    virtual void doQuoteUpdate(InstrumentQuoteModel quote);
    virtual void doOrderUpdate(QString tradeId, QList<LOCOrderModel> orders);
    virtual void doTradeUpdate(QString tradeId, QList<LOCTradeModel> trades);
    // An order of the account was refused: the strategy stops when it was
    // one of its own.
    void doOrderError(LOCOrderModel order, QString errorMsg);
    // The account's trading day moved on to tradingDay; dayOrders: the keys
    // of the account's orders reported on the day before; watchedThrough:
    // whether the account stayed logged in from that day's lists to the
    // change (see the class note).
    void doTradingDayChanged(QString tradingDay, QStringList dayOrders, bool watchedThrough);
    // A login of the account's day listed none of these orders of that day,
    // which the account had reported: the broker lost them, or its list was
    // already of a later day. No report of them can come, and what they
    // traded is not known: a running or paused strategy with lots of its
    // own among them stops (it sends no lot that may have traded), a
    // stopped one follows them no more; each says which.
    void doOrdersUnlisted(QStringList orderKeys);
    // The account logged out or was removed (why says which): the strategy
    // stops if it runs or is paused, and follows none of its orders any
    // more; those still working stay in the market, untold.
    void doAccountLeft(QString why);

protected:
    void timerEvent(QTimerEvent *event) override;

    // Whether the order key is one of the strategy's own order map.
    virtual bool ownsOrder(const QString &orderKey) const = 0;
    // Takes the order out of the own order map; gives back a way to put it
    // back as it was (a refused cancel).
    virtual std::function<void()> releaseOrder(const QString &orderKey) = 0;

    void addLog(const QString &text);
    template <class Edit>
    void editModel(Edit edit)
    {
        std::lock_guard<std::mutex> lock(modelMutex);
        edit(model);
    }
    int strategyId() const { return static_cast<int>(model.id); }
    QDateTime now() const;
    quint32 random();

    // The parameter fields, or none when the instrument or product is not
    // known or the parameter string has not exactly count fields.
    QStringList paramFields(int count) const;
    // How the strategy sends its orders.
    StrategyRequests &requests() { return sender; }
    // The own-order map's part of ownsOrder/releaseOrder.
    template <class Mark>
    static std::function<void()> takeOrder(QMap<QString, Mark> &orders, const QString &orderKey)
    {
        const Mark mark = orders.take(orderKey);
        return [&orders, orderKey, mark] { orders.insert(orderKey, mark); };
    }
    // Completion of the traded volume: stops with status 3; true when done.
    bool finishIfDone(int totalVolume);
    // Completion, account and quote checks at the head of a step; false
    // ends the step.
    bool stepPrologue(int totalVolume, TraderData &account, InstrumentQuoteModel &quote);
    // Orders of the account that work (status '0' or '1') and are own.
    QList<LOCOrderModel> workingOwnOrders(const TraderData &account) const;

    // Re-sends a working order: cancels it, and once the cancel is confirmed
    // (or the order found finished) sends its untraded remainder at the price;
    // sent then receives the new request.
    void resendOrder(const LOCOrderModel &order, double price, LOCTradeOrderPriceType priceType,
                     std::function<void(const strategyOrder &)> sent);
    // What the ends of own orders among these mean, whichever of the step
    // and the order signal sees them first: the re-sends they complete, and
    // a stop when the client inferred one or one was cancelled by hand. True
    // when the strategy stopped.
    bool takeOrderEnds(const QList<LOCOrderModel> &orders);

    StrategyModel model;
    IStrategyContext *context = nullptr;
    int timerId = -1;
    // The volume of the slices sent; a re-send is no new volume. An order
    // that ended with its trading day gives its untraded lots back.
    int submittedVolume = 0;

private:
    // Completes the re-sends of the orders that ended; an end the client
    // inferred (LOCOrderModel::endInferred) is never sent again. Gives those
    // orders, each with its untraded lots, for the stop or the log that
    // follows; empty for none.
    QString settleResends(const QList<LOCOrderModel> &ended);
    // The lots of the ended order its report says untraded.
    static int untradedLots(const LOCOrderModel &order);
    // Stopped: the ends among these settle the re-sends waiting on them, and
    // an inferred one is said (its order is followed on: its fills count).
    void takeEndsAfterStop(const QList<LOCOrderModel> &reported);
    // The own orders among these whose end is news (StrategyOrders::
    // newlyEnded); an order whose end the client inferred that the broker
    // told of again is said in the log.
    QList<LOCOrderModel> newEnds(const QList<LOCOrderModel> &reported);
    // An own order of the day before ended with that day: no longer own, its
    // untraded lots unsent again.
    void endWithTheDay(const QString &orderKey, const QString &tradingDay);
    bool isOver() const;
    // At a stop: takes the ends it missed from the account's list and says
    // whether orders stay followed.
    void followAfterStop();
    // The day's change when stopped: the orders of the day before (all of
    // them when the account was not watched through) are followed no more.
    void leaveTheDayBefore(const QString &tradingDay, const QSet<QString> &dayBefore, bool watchedThrough);
    // The last followed order of a stopped strategy ended: said, and the
    // thread may end.
    void endFollowingWhenDone();
    // The account logged out or is gone (why says which): no report of it
    // comes any more, so the orders still followed are left to the market,
    // and said to be.
    void leaveToTheMarket(const QString &why);
    // Follows none of its orders any more; gives the keys of those it did.
    QStringList letGoOfFollowed();
    // The row's line of the orders left in the market (why: the account's
    // leave): each by number, price and untraded lots, and the progress.
    void sayLeftInTheMarket(const QString &why, const QStringList &orderKeys);
    // The references of the orders under the keys, for the log.
    QString orderRefs(const QStringList &orderKeys) const;
    // Stops with the reason, also in the log file and the log view.
    void stopWithWarning(const QString &reason);
    // "策略<id>（<type> <instrument> 账号<name>）", heading its file log lines.
    QString nameForLog() const;
    void logStop(const QString &reason) const;
    void quitWhenIdle();

    mutable std::mutex modelMutex;
    RandomSource randomSource;
    Clock clock;
    StrategyOrders orders;
    StrategyRequests sender;
    // Stopped with orders still followed.
    bool following = false;
    StrategyThread thread;
};
