#include "localctp/family/BrokerKindsFixture.h"

#include "manager/market/MarketInstrumentManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

namespace {

// An account's orders, trades and positions as lines to compare.
struct BookLines
{
    QSet<QString> orders;
    QSet<QString> trades;
    QSet<QString> positions;

    bool operator==(const BookLines &other) const
    {
        return orders == other.orders && trades == other.trades && positions == other.positions;
    }
};

QString orderLine(const QString &key, int status, int traded, int remaining)
{
    return QString("%1 %2 %3 %4").arg(key).arg(QChar(status)).arg(traded).arg(remaining);
}

QString tradeLine(const QString &tradeId, const QString &instrument, int direction, int volume)
{
    return QString("%1 %2 %3 %4").arg(tradeId, instrument).arg(QChar(direction)).arg(volume);
}

QString positionLine(const QString &instrument, int direction, int volume, int today)
{
    return QString("%1 %2 %3 %4").arg(instrument).arg(QChar(direction)).arg(volume).arg(today);
}

// What the front keeps for the account ("books" control), in the unit's
// terms: order status codes as the unit's, positions summed per instrument
// and side (the front lists yesterday's and today's contracts apart).
BookLines frontBooks(const BrokerFrontProcess &front, const QString &broker, const QString &user, bool overseas)
{
    const QString answer = front.control(QString("books %1 %2").arg(broker, user));
    const QJsonObject books = QJsonDocument::fromJson(answer.mid(3).toUtf8()).object();
    const auto instrumentOf = [overseas](const QJsonObject &record) {
        const QString id = record.value("InstrumentID").toString();
        return overseas ? id + "." + record.value("ExchangeID").toString() : id;
    };
    static const QMap<QString, char> statuses = {{"0", '2'}, {"1", '1'}, {"3", '0'}, {"5", '3'}, {"a", '0'}};
    BookLines lines;
    for (const QJsonValue &value : books.value("orders").toArray()) {
        const QJsonObject o = value.toObject();
        const QString key = QString("%1|%2|%3")
                                .arg(o.value("SessionID").toInt())
                                .arg(o.value("FrontID").toInt())
                                .arg(o.value("OrderRef").toString());
        const int status =
            o.value("OrderSubmitStatus").toString() == "4" ? '4' : statuses.value(o.value("OrderStatus").toString(), '?');
        lines.orders.insert(orderLine(key, status, o.value("VolumeTraded").toInt(), o.value("VolumeTotal").toInt()));
    }
    for (const QJsonValue &value : books.value("trades").toArray()) {
        const QJsonObject t = value.toObject();
        lines.trades.insert(tradeLine(t.value("TradeID").toString(), instrumentOf(t),
                                      t.value("Direction").toString().at(0).unicode(), t.value("Volume").toInt()));
    }
    QMap<QString, QPair<int, int>> held;
    for (const QJsonValue &value : books.value("positions").toArray()) {
        const QJsonObject p = value.toObject();
        const int direction = p.value("PosiDirection").toString() == "3" ? '1' : '0';
        QPair<int, int> &sum = held[instrumentOf(p) + " " + QChar(direction)];
        sum.first += p.value("Position").toInt();
        sum.second += p.value("TodayPosition").toInt();
    }
    for (auto it = held.constBegin(); it != held.constEnd(); ++it) {
        if (it.value().first > 0) {
            const QStringList parts = it.key().split(' ');
            lines.positions.insert(
                positionLine(parts.at(0), parts.at(1).at(0).unicode(), it.value().first, it.value().second));
        }
    }
    return lines;
}

BookLines unitBooks(const LOCTradeProcessUnit &unit)
{
    BookLines lines;
    for (const LOCOrderModel &o : unit.ordersCopy())
        lines.orders.insert(orderLine(o.orderKey, o.status, o.volumeTraded, o.volumeRemaining));
    for (const LOCTradeModel &t : unit.tradesCopy())
        lines.trades.insert(tradeLine(t.tradeIdOfFill, t.instrumentId, t.direction, t.volume));
    for (const LOCInvestorPositionModel &p : unit.positionsCopy()) {
        if (p.position > 0)
            lines.positions.insert(positionLine(p.instrumentId, p.direction, p.position, p.todayVolume));
    }
    return lines;
}

QString describe(const BookLines &books)
{
    auto sorted = [](const QSet<QString> &set) {
        QStringList list = set.values();
        list.sort();
        return list.join("; ");
    };
    return QString("orders [%1]\ntrades [%2]\npositions [%3]")
        .arg(sorted(books.orders), sorted(books.trades), sorted(books.positions));
}

// One kind of adapter, its demo account and a contract its broker trades.
template <int KindCode>
struct Kind
{
    static constexpr int code = KindCode;
    static constexpr bool overseas = KindCode == LOCCTPObjectType_KivOuter;
};

// A resting order fills at the front just after the front receives one of
// the queries of the account's next login (the link had dropped): through
// the trade process manager, the unit's books then equal the front's.
template <class K>
class LoginReturnsEndToEndTest : public BrokerKindsFixture
{
protected:
    void SetUp() override
    {
        BrokerKindsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QList<InstrumentModel> instruments;
        for (const auto &[id, exchange, multiple] :
             {std::tuple{"m2405", "DCE", 10}, {"rb2405", "SHFE", 10}, {"GC2404.COMEX", "COMEX", 100}}) {
            InstrumentModel instrument;
            instrument.instrumentID = id;
            instrument.exchange = exchange;
            instrument.volumeMultiple = multiple;
            instruments.append(instrument);
        }
        MarketInstrumentManager::instance()->setInstruments(instruments);
    }

    // A buy of 2 below the front's price: it rests. Its exchange order id.
    QString restingBuy(const std::shared_ptr<LOCTradeProcessUnit> &unit, int orderRef)
    {
        const QString instrument = K::overseas ? "GC2404" : "m2405";
        const double price = K::overseas ? 2040.0 : 3000.0;
        EXPECT_TRUE(front.control(QString("set-price %1 %2").arg(instrument).arg(price + 10)).startsWith("OK"));
        return placeBuy(unit, K::overseas ? instrument + ".COMEX" : instrument, price, 2, orderRef).orderSysId;
    }
};

using Kinds = ::testing::Types<Kind<LOCCTPObjectType_Kiv>, Kind<LOCCTPObjectType_KivOuter>, Kind<LOCCTPObjectType_CYD>>;
TYPED_TEST_SUITE(LoginReturnsEndToEndTest, Kinds);

TYPED_TEST(LoginReturnsEndToEndTest, AFillDuringTheLoginLeavesTheBooksEqualToTheFronts)
{
    const AccountModel account = this->demoAccount(TypeParam::code, TypeParam::code);
    const QString broker = TypeParam::overseas ? "7777" : "9999";
    const char *queries[] = {"ReqQryTradingAccount", "ReqQryInvestorPosition", "ReqQryOrder", "ReqQryTrade"};
    int orderRef = 300;
    for (const char *query : queries) {
        SCOPED_TRACE(query);
        std::shared_ptr<LOCTradeProcessUnit> unit = this->loggedIn(account);
        ASSERT_TRUE(unit);
        if (unit->settlementConfirmRequired)
            this->confirmSettlement(unit);
        const QString sysId = this->restingBuy(unit, ++orderRef);
        if (this->HasFatalFailure())
            return;
        ASSERT_TRUE(this->front.control(QString("fill-on %1 %2 after").arg(query, sysId)).startsWith("OK"));
        ASSERT_TRUE(this->front.control("drop " + account.accountName).startsWith("OK"));
        ASSERT_TRUE(waitFor([&] { return unit->unitState == LOCTradeProcessUnit::UnitState_Disconnected; }));

        unit = this->loggedIn(account);
        ASSERT_TRUE(unit);
        ASSERT_TRUE(waitFor([&] { return this->front.status().value("fillOn").isNull(); }))
            << "the login never sent " << query;
        const BookLines atFront = frontBooks(this->front, broker, account.accountName, TypeParam::overseas);
        EXPECT_TRUE(waitFor([&] { return unitBooks(*unit) == atFront; }, 20000))
            << "front:\n" << qPrintable(describe(atFront)) << "\nunit:\n" << qPrintable(describe(unitBooks(*unit)));
    }
}

} // namespace
