#pragma once

#include "localctp/localmanager/LOCAccountDirectory.h"
#include "localctp/localmanager/LOCComplicatedTradeManager.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "util/LogManager.h"

#include <QJsonObject>
#include <QHash>
#include <QMap>
#include <QMetaObject>
#include <QPair>
#include <QTimer>

#include <memory>
#include <atomic>
#include <mutex>

// The trader data as the engine sees it, kept by the test: accounts it sets,
// and the order notifications it sends to the registered listeners (on the
// GUI thread, as the trader data does).
class AccountDirectoryStub : public LOCAccountDirectory
{
public:
    std::optional<TraderData> findAccount(qint64 id) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = accounts.constFind(id);
        if (found == accounts.constEnd())
            return std::nullopt;
        return *found;
    }
    bool addOrderListener(LOCAccountOrderListener *listener) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        listeners.append(listener);
        return true;
    }
    bool removeOrderListener(LOCAccountOrderListener *listener) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return listeners.removeOne(listener);
    }

    void setAccount(const TraderData &account)
    {
        std::lock_guard<std::mutex> lock(mutex);
        accounts.insert(account.account.id, account);
    }
    void setStatus(qint64 id, TraderStatus status)
    {
        std::lock_guard<std::mutex> lock(mutex);
        accounts[id].status = status;
    }

    void orderChanged(const LOCOrderModel &order, TraderDataManagerTypes::OrderChangeType type)
    {
        for (LOCAccountOrderListener *listener : copyListeners())
            listener->orderChanged(nullptr, {order}, type);
    }
    void orderError(const LOCOrderModel &order, TradeOrderErrorSourceType source)
    {
        for (LOCAccountOrderListener *listener : copyListeners())
            listener->orderError(nullptr, source, 1, QStringLiteral("拒绝"), order);
    }
    void orderAction(const LOCOrderModel &order)
    {
        for (LOCAccountOrderListener *listener : copyListeners())
            listener->orderAction(nullptr, order);
    }

    // Passes the engine's order returns on as the trader data would: taken on
    // the unit's thread under a std::mutex, handed on from a timer of the
    // context's (GUI) thread.
    void follow(LOCTradeProcessManager &engine, QObject *context)
    {
        QObject::connect(&engine, &LOCTradeProcessManager::signalLOCTraderOrderUpdate, context,
                         [this](QString, LOCOrderModel order, OrderModelChangeType change) {
                             std::lock_guard<std::mutex> lock(mutex);
                             followed.append({order, change == ORDER_MODEL_CHANGE_TYPE_ADD ? 1 : 2});
                         },
                         Qt::DirectConnection);
        QObject::connect(&engine, &LOCTradeProcessManager::signalLOCTraderOrderError, context,
                         [this](QString, LOCRtnErrOrderType type, int, QString, LOCOrderModel order) {
                             std::lock_guard<std::mutex> lock(mutex);
                             followed.append({order, -(int(type) + 1)});
                         },
                         Qt::DirectConnection);
        QObject::connect(&engine, &LOCTradeProcessManager::signalLOCTraderOrderAction, context,
                         [this](QString, LOCOrderModel order) {
                             std::lock_guard<std::mutex> lock(mutex);
                             followed.append({order, kAction});
                         },
                         Qt::DirectConnection);
        auto *timer = new QTimer(context);
        QObject::connect(timer, &QTimer::timeout, [this] {
            QList<QPair<LOCOrderModel, int>> due;
            {
                std::lock_guard<std::mutex> lock(mutex);
                due.swap(followed);
            }
            // Positive: an order change of that type (or a cancel's
            // report); negative: an error report of that source.
            for (const auto &entry : due) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    statuses[entry.first.orderKey] = entry.first.status;
                }
                if (entry.second == kAction)
                    orderAction(entry.first);
                else if (entry.second > 0)
                    orderChanged(entry.first, TraderDataManagerTypes::OrderChangeType(entry.second));
                else
                    orderError(entry.first, TradeOrderErrorSourceType(-entry.second));
            }
        });
        timer->start(5);
    }

    // Whether the last report of the order passed on had that status.
    bool passedOn(const QString &orderKey, LOCTradeOrderStatusType status)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return statuses.value(orderKey) == status;
    }

private:
    static constexpr int kAction = 100;

    QList<LOCAccountOrderListener *> copyListeners()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return listeners;
    }

    std::mutex mutex;
    QMap<qint64, TraderData> accounts;
    QList<LOCAccountOrderListener *> listeners;
    QList<QPair<LOCOrderModel, int>> followed;
    QHash<QString, LOCTradeOrderStatusType> statuses;
};

// The lines of the in-program log (LogManager) while it exists. The log
// thread takes them under the lines' own mutex. The connection holds the
// lines too: a line the log thread is taking while the capture goes (the
// disconnect does not wait for it) still finds them. The log thread runs
// from before the capture is made, and Qt hands it the connection inside
// its library, which the race detector does not follow: the lines are
// handed over through a count released before the connection is made and
// acquired before each line is taken.
class ProgramLog
{
public:
    ProgramLog()
    {
        made().fetch_add(1, std::memory_order_release);
        connection = QObject::connect(LogManager::instance(), &LogManager::logReceived,
                                      [taken = captured](LogManagerData data) {
                                          made().load(std::memory_order_acquire);
                                          std::lock_guard<std::mutex> lock(taken->mutex);
                                          taken->lines.append(data);
                                      });
    }
    ~ProgramLog() { QObject::disconnect(connection); }
    ProgramLog(const ProgramLog &) = delete;
    ProgramLog &operator=(const ProgramLog &) = delete;

    // How many lines of that level hold the text.
    int count(const QString &text, int level) const
    {
        std::lock_guard<std::mutex> lock(captured->mutex);
        int n = 0;
        for (const LogManagerData &line : captured->lines)
            n += (line.text.contains(text) && line.level == level) ? 1 : 0;
        return n;
    }
    QStringList texts() const
    {
        std::lock_guard<std::mutex> lock(captured->mutex);
        QStringList all;
        for (const LogManagerData &line : captured->lines)
            all << line.text;
        return all;
    }

private:
    struct Lines {
        std::mutex mutex;
        QList<LogManagerData> lines;
    };

    static std::atomic<unsigned> &made()
    {
        static std::atomic<unsigned> count{0};
        return count;
    }

    const std::shared_ptr<Lines> captured = std::make_shared<Lines>();
    QMetaObject::Connection connection;
};

// One logged-in account at the simulated front (id 4101, user 880001, its
// statement confirmed) that the account directory holds as normal.
class LoggedInAccountFixture : public TradeEngineFixture
{
protected:
    static constexpr qint64 accountId = 4101;

    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        unit = loggedIn(demoAccount(accountId, 1));
        ASSERT_TRUE(unit);
        confirmSettlement(unit);
        TraderData account;
        account.tradeId = QString::number(accountId);
        account.account = demoAccount(accountId, 1);
        account.status = TraderStatus_Normal;
        directory->setAccount(account);
    }

    void TearDown() override
    {
        unit.reset();
        TradeEngineFixture::TearDown();
    }

    static LOCInvestorPositionModel position(const QString &instrumentId, LOCTradeDirectionType direction,
                                             int yesterday, int today)
    {
        LOCInvestorPositionModel p;
        p.instrumentId = instrumentId;
        p.direction = direction;
        p.yesterdayVolume = yesterday;
        p.todayVolume = today;
        p.position = yesterday + today;
        return p;
    }

    void setPositions(qint64 id, const QList<LOCInvestorPositionModel> &positions)
    {
        std::optional<TraderData> account = directory->findAccount(id);
        ASSERT_TRUE(account);
        account->positions = positions;
        directory->setAccount(*account);
    }

    // The order inserts the front received for that instrument, oldest first.
    QList<QJsonObject> inserts(const QString &instrumentId) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &request : front.received("ReqOrderInsert")) {
            if (request.value("record").toObject().value("InstrumentID").toString() == instrumentId)
                found << request.value("record").toObject();
        }
        return found;
    }

    // Reference data of an instrument and its product (tick 0: no product).
    static void addInstrument(const QString &id, const QString &exchange, float tick)
    {
        InstrumentModel instrument;
        instrument.instrumentID = id;
        instrument.productID = id + "p";
        instrument.exchange = exchange;
        instrument.productClass = "1";
        instrument.volumeMultiple = 10;
        MarketInstrumentManager::instance()->setInstruments({instrument});
        if (tick > 0) {
            ProductModel product;
            product.productID = instrument.productID;
            product.exchange = exchange;
            product.tick = tick;
            MarketProductManager::instance()->setProducts({product});
        }
    }

    std::shared_ptr<AccountDirectoryStub> directory = std::make_shared<AccountDirectoryStub>();
    std::shared_ptr<LOCTradeProcessUnit> unit;
};
