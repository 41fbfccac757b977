/*
 * Lets a test hand vendor-shaped records straight to a Spi's methods and check both what the Spi
 * keeps and what it passes on. The callback stores the models in one list per kind and adds a line
 * of text per call to a shared list, so content and order can both be compared. The base fixture
 * builds position and order records, loads the instruments and plays the asking side of the query
 * schedule. The derived fixture adds the identity of a finished login and builds fills. Both take
 * their field types from the adapter's Traits, so one test body fits every type in Adapters.
 */
#pragma once

// The Spi of an adapter that never connects, driven by hand the way the
// vendor API's thread drives it, with a callback that records every answer
// and return the trading unit would hear.

#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "manager/market/MarketInstrumentManager.h"
#include "DemoAccount.h"
#include "BrokerRecordFields.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cstring>
#include <mutex>

// Every answer the trading unit hears, in order.
class RecordingCallback : public LOCTraderCallbackBase
{
public:
    void onRspQryTradingAccount(LOCCTPObjectBase *, LOCTradingAccountModel account, int errorId, QString msg) override
    {
        // The list and the text line change under one lock, so a reader holding the mutex never
        // sees one without the other.
        std::lock_guard<std::mutex> lock(mutex);
        funds.append(account);
        note("funds", errorId, msg);
    }
    void onRspQryInvestorPosition(LOCCTPObjectBase *, LOCAccountBook::MergedPositions merged, int errorId,
                                  QString msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Adds one inner list per answer, even an empty one, with updated positions before added
        // ones.
        positions.append(merged.updated + merged.added);
        note("positions", errorId, msg);
    }
    void onRspQryInstrumentMarginRate(LOCCTPObjectBase *, LOCInstrumentMarginRateModel rate, int errorId,
                                      QString msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        margins.append(rate);
        note("margin", errorId, msg);
    }
    void OnRspQryInstrumentCommissionRate(LOCCTPObjectBase *, LOCInstrumentCommissionRateModel rate, int errorId,
                                          QString msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        commissions.append(rate);
        note("commission", errorId, msg);
    }
    void onRspQryOrder(LOCCTPObjectBase *, LOCAccountBook::MergedOrders merged, int errorId, QString msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Here added orders come first, then updated, then ended; the positions above start with
        // the updated ones.
        orders.append(merged.added + merged.updated + merged.ended);
        note("orders", errorId, msg);
    }
    void onRspQryTrade(LOCCTPObjectBase *, QList<LOCTradeModel> list, int errorId, QString msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        trades.append(list);
        note("trades", errorId, msg);
    }

    void onRtnOrder(LOCCTPObjectBase *, const LOCOrderModel order, LOCOrderModelChangeType type) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        flowOrders.append(order);
        // QChar writes the status as its character, so '3' shows as 3 and not as its code 51.
        calls.append(QString("rtnOrder %1 %2").arg(type).arg(QChar(order.status)));
    }
    void onRtnOrderCancel(LOCCTPObjectBase *, const LOCOrderModel order) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        flowOrders.append(order);
        calls.append("cancel");
    }
    // The message is dropped; the text line holds only the type and the error id.
    void onRtnErrOrder(LOCCTPObjectBase *, const LOCOrderModel order, LOCRtnErrOrderType type, int errorId,
                       QString) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        flowOrders.append(order);
        calls.append(QString("errOrder %1 %2").arg(type).arg(errorId));
    }
    void onRtnErrCancel(LOCCTPObjectBase *, const LOCOrderModel, LOCRtnErrOrderType type, int errorId,
                        QString) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The order is not kept here, so flowOrders can hold fewer entries than calls has order
        // lines.
        calls.append(QString("errCancel %1 %2").arg(type).arg(errorId));
    }
    void onRtnPosition(LOCCTPObjectBase *, const LOCInvestorPositionModel position,
                       LOCPositionModelChangeType type) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        flowPositions.append(position);
        calls.append(QString("position %1 %2").arg(type).arg(position.position));
    }
    void onRtnTrade(LOCCTPObjectBase *, const LOCTradeModel trade) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Only the id reaches the text; the trades list is filled by query answers alone.
        calls.append(QString("trade %1").arg(trade.tradeIdOfFill));
    }
    void onTradingDayChanged(LOCCTPObjectBase *, QString tradingDay) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.append(QString("day %1").arg(tradingDay));
    }

    // Guards all the lists below. It is not recursive: a test that holds it while driving the Spi
    // on the same thread would block itself once the Spi calls back.
    std::mutex mutex;
    // Query answers and returns share this list, which is what makes their relative order
    // checkable.
    QStringList calls;
    QList<LOCOrderModel> flowOrders;
    QList<LOCInvestorPositionModel> flowPositions;
    QList<LOCTradingAccountModel> funds;
    QList<QList<LOCInvestorPositionModel>> positions;
    QList<LOCInstrumentMarginRateModel> margins;
    QList<LOCInstrumentCommissionRateModel> commissions;
    QList<QList<LOCOrderModel>> orders;
    QList<QList<LOCTradeModel>> trades;

private:
    // The caller must already hold the mutex; locking it again here would deadlock.
    void note(const char *what, int errorId, const QString &msg)
    {
        // An empty message would leave a trailing blank, so trimming turns "funds 0 " into "funds
        // 0". The message is filled in last, so a percent sign in it is not taken for a
        // placeholder.
        calls.append(QString("%1 %2 %3").arg(what).arg(errorId).arg(msg).trimmed());
    }
};

// An adapter that never connects, with its Spi driven by hand the way the
// vendor API's thread drives it.
template <class Adapter>
class LOCCTPSpiAnswerTest : public ::testing::Test
{
protected:
    using Traits = typename Adapter::Traits;
    using Spi = typename Adapter::Spi;
    static constexpr bool overseas = Traits::instrumentIdWithExchange;

    void SetUp() override
    {
        QList<InstrumentModel> instruments;
        // Both spellings are listed, with and without exchange, so the same set serves adapters of
        // either id style.
        for (const char *id : {"rb2405", "rb2405.SHFE", "m2405", "m2405.DCE"}) {
            InstrumentModel instrument;
            instrument.instrumentID = id;
            instrument.volumeMultiple = 10;
            instruments.append(instrument);
        }
        MarketInstrumentManager::instance()->setInstruments(instruments);
        // ErrorID stays 0 here; a test that wants a refusal must set it as well.
        put(info.ErrorMsg, "failed");
    }

    void setState(int state) { adapter.state = state; }

    // The login thread's query with that request id in flight.
    void asked(int requestId) { adapter.querySchedule()->sent(0, requestId, LOCQuerySchedule::nowUs()); }
    // How the login thread hears of that query: "waiting" while it is in
    // flight.
    QString heard(int requestId)
    {
        // The predicate says stop at once, so a query still in flight comes back as Stopped
        // instead of blocking the test.
        switch (adapter.querySchedule()->awaitAnswer(0, requestId, [] { return true; })) {
        case LOCQuerySchedule::Answered:
            return "answered";
        case LOCQuerySchedule::AnsweredWithError:
            return "error";
        case LOCQuerySchedule::Lost:
            return "lost";
        case LOCQuerySchedule::Stopped:
            return "waiting";
        }
        return QString();
    }

    // The id under which the Spi names rb2405 of SHFE.
    static QString rb() { return overseas ? "rb2405.SHFE" : "rb2405"; }

    typename Traits::InvestorPositionField position(const char *instrument, char direction, int volume, int today,
                                                    double cost, double preSettlement = 0.0, char hedge = '1')
    {
        auto record = zeroed<typename Traits::InvestorPositionField>();
        put(record.InstrumentID, instrument);
        // Only the exact id "m2405" gets DCE; any other, "m2405.DCE" included, gets SHFE.
        put(record.ExchangeID, std::strcmp(instrument, "m2405") == 0 ? "DCE" : "SHFE");
        record.PosiDirection = direction;
        record.HedgeFlag = hedge;
        record.Position = volume;
        record.TodayPosition = today;
        // The cost is for the whole position: 3 lots at 3600 with multiplier 10 make 108000.
        record.PositionCost = cost;
        record.OpenCost = cost;
        record.PreSettlementPrice = preSettlement;
        record.SettlementPrice = 3600.0;
        return record;
    }

    QList<LOCInvestorPositionModel> answerPositions(std::vector<typename Traits::InvestorPositionField> records)
    {
        if (records.empty()) {
            // An empty result still needs one call, with a null record and the last flag set; the
            // loop below would make none and the answer would never end.
            spi.OnRspQryInvestorPosition(nullptr, nullptr, 1, true);
        } else {
            // Only the final record carries the last flag: three records go out with false, false,
            // true.
            for (std::size_t i = 0; i < records.size(); ++i)
                spi.OnRspQryInvestorPosition(&records[i], nullptr, 1, i + 1 == records.size());
        }
        // Read from the Spi's own book, not from what the callback recorded.
        return spi.book.lists().positions;
    }

    typename Traits::OrderField order(const char *sysId, const char *date, const char *time, int session)
    {
        auto record = zeroed<typename Traits::OrderField>();
        put(record.InstrumentID, "rb2405");
        put(record.ExchangeID, "SHFE");
        put(record.OrderSysID, sysId);
        // The same reference as the default in the derived fixture's fill, so an order and a fill
        // built with defaults belong together.
        put(record.OrderRef, "000123");
        put(record.InsertDate, date);
        put(record.InsertTime, time);
        // With the front fixed at 1, the session alone decides whether an order matches the login
        // identity, which is session 5 in the order flow tests.
        record.SessionID = session;
        record.FrontID = 1;
        record.Direction = '0';
        record.CombOffsetFlag[0] = '0';
        record.CombHedgeFlag[0] = '1';
        record.VolumeTotalOriginal = 3;
        // Equal to the original volume, so nothing is filled yet; for a fill of 1 a test lowers it
        // to 2.
        record.VolumeTotal = 3;
        record.OrderSubmitStatus = '3';
        record.OrderStatus = '3';
        return record;
    }

    // The order of these members matters: the adapter takes the callback's address and the Spi the
    // adapter's, and destruction runs in reverse, so neither outlives what it points to.
    RecordingCallback callback;
    Adapter adapter{&callback};
    Spi spi{&adapter};
    typename Traits::RspInfoField info{};
};

using Adapters = ::testing::Types<LOCKivOuterCTPObject, LOCKivCTPObject, LOCCYDCTPObject, LOCJieYiSiCTPObject,
                                  LOCQuanShangCTPObject, LOCRongHangCTPObject, LOCWenHuaCTPObject>;

// Starts each test as if session 5 of front 1 had logged in and the adapter were ready, without
// any login having run.
template <class Adapter>
class LOCCTPSpiOrderFlowTest : public LOCCTPSpiAnswerTest<Adapter>
{
protected:
    void SetUp() override
    {
        LOCCTPSpiAnswerTest<Adapter>::SetUp();
        this->spi.loginSessionId = 5;
        this->spi.loginFrontId = 1;
        this->setState(LOCCTPAdapterBase::StateReady);
        // From here on, an answer or return that is passed this info reports an error.
        this->info.ErrorID = 22;
    }

    // A Spi of its own, as session 5 of front 1 logs in.
    struct LoggingIn
    {
        // The members below are built before this body runs, so the state and identity can be set
        // directly. Its callback is separate, so its calls do not mix with the fixture's.
        LoggingIn()
        {
            adapter.state = LOCCTPAdapterBase::StateLoggingIn;
            spi.loginSessionId = 5;
            spi.loginFrontId = 1;
        }
        RecordingCallback callback;
        Adapter adapter{&callback};
        typename Adapter::Spi spi{&adapter};
    };

    typename Adapter::Traits::TradeField fill(const char *tradeId, const char *sysId, char direction, char offset,
                                              int volume, double price, const char *orderRef = "000123")
    {
        auto record = zeroed<typename Adapter::Traits::TradeField>();
        put(record.InstrumentID, "rb2405");
        put(record.ExchangeID, "SHFE");
        put(record.TradeID, tradeId);
        put(record.OrderSysID, sysId);
        put(record.OrderRef, orderRef);
        // No trade date is set, so that field stays empty.
        put(record.TradeTime, "21:01:00");
        record.Direction = direction;
        record.OffsetFlag = offset;
        record.HedgeFlag = '1';
        record.Volume = volume;
        record.Price = price;
        return record;
    }

    // Returns a copy taken under the lock, which the test can compare while the callback goes on
    // recording.
    QStringList calls()
    {
        std::lock_guard<std::mutex> lock(this->callback.mutex);
        return this->callback.calls;
    }
    void forget()
    {
        std::lock_guard<std::mutex> lock(this->callback.mutex);
        // Clears the text lines only; flowOrders, flowPositions and the answer lists keep their
        // earlier entries.
        this->callback.calls.clear();
    }
};

