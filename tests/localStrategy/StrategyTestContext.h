#pragma once

#include "localStrategy/BaseStrategy.h"
#include "localStrategy/IStrategyContext.h"
#include "localctp/localunit/LOCTradeCommandBase.h"

#include <QList>
#include <QMap>

#include <deque>
#include <memory>
#include <optional>

// The manager as a strategy sees it: quotes and the account set by the test,
// cancels kept until the test answers them, requests recorded.
class StrategyTestContext : public IStrategyContext
{
public:
    struct Cancel
    {
        QString tradeId;
        QString orderKey;
        LOCTradeCommandCallback callback;
    };

    InstrumentQuoteModel getLatestQuote(const QString &instrumentId) override
    {
        return quotes.value(instrumentId);
    }
    std::optional<TraderData> findAccount(const QString &tradeId) override
    {
        if (!account || account->tradeId != tradeId)
            return std::nullopt;
        return account;
    }
    void cancelOrder(const QString &tradeId, const QString &orderKey, LOCTradeCommandCallback callback) override
    {
        cancels.push_back({tradeId, orderKey, std::move(callback)});
    }
    // Placed in this terminal's session: the key is "k" and the reference.
    QString placeOrder(int, const strategyOrder &order, Send send) override
    {
        sends.append(send);
        strategyOrder placed = order;
        placed.orderKey = keyOf(order.orderNo);
        if (requests)
            requests->append(placed);
        return placed.orderKey;
    }
    static QString keyOf(int orderRef) { return QStringLiteral("k%1").arg(orderRef); }

    // Answers the oldest cancel with the result.
    void answerCancel(int result = 0)
    {
        Cancel cancel = std::move(cancels.front());
        cancels.pop_front();
        LOCTradeCommandBase command;
        command.result = result;
        cancel.callback(&command);
    }

    QMap<QString, InstrumentQuoteModel> quotes;
    std::optional<TraderData> account;
    std::deque<Cancel> cancels;
    QList<strategyOrder> *requests = nullptr;
    // What each request carried, in the order they were placed.
    QList<Send> sends;
};

// A strategy on the test thread, with a template on instrument rb2405 of
// account "7", fed by the test context and recording its requests.
template <class Strategy>
class StrategyHarness
{
public:
    explicit StrategyHarness(const QString &type, const QString &param, int total,
                             LOCTradeDirectionType direction = LOCTradeDirectionType_Buy)
        : strategy(&context, false)
    {
        StrategyModel model;
        model.id = 3;
        model.strategyType = type;
        model.param = param;
        model.instrument.instrumentID = QStringLiteral("rb2405");
        model.instrument.priceTick = 1.0;
        model.instrument.maxLimitOrderVolume = 500;
        model.product.productID = QStringLiteral("rb");
        model.order.instrumentId = QStringLiteral("rb2405");
        model.order.accountKey = QStringLiteral("7");
        model.order.accountName = QStringLiteral("acc7");
        model.order.price = 3500;
        model.order.volume = total;
        model.order.direction = direction;
        strategy.setModel(model);
        strategy.setRandomSource([this] { return draws.empty() ? 0u : takeDraw(); });
        strategy.setClock([this] { return clock; });
        context.requests = &requests;
        context.account = TraderData();
        context.account->tradeId = QStringLiteral("7");
        setQuote(3500, 3501, 3499);
    }

    void setQuote(float last, float ask, float bid, int volume = 100)
    {
        InstrumentQuoteModel quote;
        quote.instrumentID = QStringLiteral("rb2405");
        quote.lastPrice = last;
        quote.askPrice1 = ask;
        quote.bidPrice1 = bid;
        quote.volume = volume;
        context.quotes.insert(quote.instrumentID, quote);
    }

    // Started and stepped once: its one request listed as working. False
    // when the parameters were refused or it did not send exactly one.
    bool firstRequestListed()
    {
        if (!strategy.parseParam())
            return false;
        strategy.doStart();
        strategy.step();
        if (requests.size() != 1)
            return false;
        list(requests.first());
        return true;
    }

    // The broker's view of the request: listed as working in the account.
    LOCOrderModel &list(const strategyOrder &request)
    {
        LOCOrderModel order;
        order.orderKey = request.orderKey;
        order.orderRef = request.orderNo;
        order.tradeId = request.accountKey;
        order.accountName = request.accountName;
        order.instrumentId = request.instrumentId;
        order.direction = request.direction;
        order.limitPrice = request.price;
        order.volume = request.volume;
        order.volumeRemaining = request.volume;
        order.status = LOCTradeOrderStatusType_NoTrade;
        context.account->orders.append(order);
        return context.account->orders.last();
    }
    LOCOrderModel *find(int orderRef)
    {
        for (LOCOrderModel &order : context.account->orders)
            if (order.orderRef == orderRef)
                return &order;
        return nullptr;
    }
    // A fill of the order, in the account and delivered to the strategy.
    void fill(int orderRef, int volume)
    {
        LOCOrderModel *order = find(orderRef);
        order->volumeTraded += volume;
        order->volumeRemaining -= volume;
        order->status = order->volumeRemaining == 0 ? LOCTradeOrderStatusType_AllTraded
                                                    : LOCTradeOrderStatusType_PartTraded;
        LOCTradeModel trade;
        trade.orderKey = order->orderKey;
        trade.volume = volume;
        strategy.doTradeUpdate(QStringLiteral("7"), {trade});
    }
    // The broker confirms a cancel: the order ends cancelled.
    void confirmCancel(int orderRef)
    {
        LOCOrderModel *order = find(orderRef);
        order->status = LOCTradeOrderStatusType_Canceled;
        strategy.doOrderUpdate(QStringLiteral("7"), {*order});
    }
    int sentVolume() const
    {
        int sum = 0;
        for (const strategyOrder &request : requests)
            sum += request.volume;
        return sum;
    }
    bool logged(const QString &text) const
    {
        for (const QString &line : strategy.modelCopy().logs)
            if (line.contains(text))
                return true;
        return false;
    }

    StrategyTestContext context;
    Strategy strategy;
    QList<strategyOrder> requests;
    std::deque<quint32> draws;
    QDateTime clock = QDateTime(QDate(2026, 12, 14), QTime(10, 0));

private:
    quint32 takeDraw()
    {
        const quint32 draw = draws.front();
        draws.pop_front();
        return draw;
    }
};

// A strategy started and stepped as time passes, the market trades and moves
// away from its orders, until its first order went out.
template <class Strategy>
class SteppedStrategy
{
public:
    SteppedStrategy(const QString &type, const QString &param, int total) : h(type, param, total) {}

    // False when the strategy refused its parameters or sent nothing.
    bool startToFirstOrder()
    {
        if (!h.strategy.parseParam())
            return false;
        h.strategy.doStart();
        for (int round = 0; round < 5 && h.requests.isEmpty(); ++round)
            advance();
        return !h.requests.isEmpty();
    }

    void advance()
    {
        h.clock = h.clock.addSecs(2);
        volume += 100;
        const float moved = float(3500 + volume / 100);
        h.setQuote(moved, moved + 1, moved - 1, volume);
        h.strategy.step();
    }

    StrategyHarness<Strategy> h;

private:
    int volume = 1000;
};
