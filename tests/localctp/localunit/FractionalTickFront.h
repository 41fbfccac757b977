#pragma once

#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/ProductModel.h"
#include "support/BrokerFrontProcess.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cmath>

// An instrument of the simulated broker front whose tick is a fraction, with
// the quote prices the market sends it in single precision: each float is a
// hair off its decimal (479.72f is 479.7200012207031), as a real quote's is.
struct FractionalTick
{
    const char *instrument;
    // The next contract of the same product, for a roll-over.
    const char *next;
    const char *product;
    const char *exchange;
    double tick;
    quint8 decimals;
    int multiple;
    float bid;
    float ask;
    // The day's limits of the simulated front.
    float lower;
    float upper;

    // As reference data lists it (one or the other contract).
    InstrumentModel instrumentModel(const char *id) const
    {
        InstrumentModel model;
        model.instrumentID = QString::fromLatin1(id);
        model.productID = QString::fromLatin1(product);
        model.exchange = QString::fromLatin1(exchange);
        model.productClass = QStringLiteral("1");
        model.priceTick = tick;
        model.tickDecimals = decimals;
        model.volumeMultiple = multiple;
        model.maxLimitOrderVolume = 1000;
        model.longMarginRatio = 0.1;
        model.shortMarginRatio = 0.1;
        return model;
    }

    // As the product list gives it: the tick in single precision.
    ProductModel productModel() const
    {
        ProductModel model;
        model.productID = QString::fromLatin1(product);
        model.name = model.productID;
        model.exchange = QString::fromLatin1(exchange);
        model.tick = float(tick);
        model.tickDecimals = decimals;
        model.valid = true;
        return model;
    }

    // The quote as the market sends it: the bid and ask (last at the ask),
    // the day's limits.
    InstrumentQuoteModel quote() const
    {
        InstrumentQuoteModel model;
        model.instrumentID = QString::fromLatin1(instrument);
        model.bidPrice1 = bid;
        model.askPrice1 = ask;
        model.lastPrice = ask;
        model.upperLimitPrice = upper;
        model.lowerLimitPrice = lower;
        return model;
    }

    // The decimal a quote price stands for, moved by whole ticks: the price
    // on the tick the exchange reads.
    double decimal(float price, int ticks = 0) const
    {
        const double scale = std::pow(10.0, decimals);
        const qint64 units = std::llround(double(price) * scale) + qint64(ticks) * std::llround(tick * scale);
        return double(units) / scale;
    }
};

// The au and IF quotes' floats lie below their decimals (479.52f is
// 479.51998901..., 3390.2f 3390.19995...): cut to whole ticks as they are,
// they would lose a tick.
constexpr FractionalTick kFractionalTicks[] = {
    {"au2405", "au2409", "au", "SHFE", 0.02, 2, 1000, 479.52f, 479.58f, 445.38f, 512.42f},
    {"IF2402", "IF2403", "IF", "CFFEX", 0.2, 1, 300, 3389.4f, 3390.2f, 3163.2f, 3639.2f},
    {"bb2405", "bb2409", "bb", "DCE", 0.05, 2, 500, 148.30f, 148.35f, 138.85f, 159.75f},
};

// What the simulated front did with the orders of an instrument of the demo
// account 9999/880001.
class FractionalTickFront
{
public:
    explicit FractionalTickFront(const BrokerFrontProcess &front)
        : front(front)
    {
    }

    // The limit prices of the instrument's inserts the front received, in
    // the order it received them.
    QList<double> sent(const char *instrument) const
    {
        QList<double> prices;
        for (const QJsonObject &request : front.received(QStringLiteral("ReqOrderInsert"))) {
            const QJsonObject record = request.value(QStringLiteral("record")).toObject();
            if (record.value(QStringLiteral("InstrumentID")).toString() == QLatin1String(instrument))
                prices << record.value(QStringLiteral("LimitPrice")).toDouble();
        }
        return prices;
    }

    // The limit prices of the instrument's orders the front took into its
    // book: an order it refused (off the tick among others) is not there.
    QList<double> taken(const char *instrument) const
    {
        const QString answer = front.control(QStringLiteral("books 9999 880001"));
        const QJsonObject books = QJsonDocument::fromJson(answer.mid(3).toUtf8()).object();
        QList<double> prices;
        for (const QJsonValue &value : books.value(QStringLiteral("orders")).toArray()) {
            const QJsonObject record = value.toObject();
            if (record.value(QStringLiteral("InstrumentID")).toString() == QLatin1String(instrument))
                prices << record.value(QStringLiteral("LimitPrice")).toDouble();
        }
        return prices;
    }

    // Waits for the front to have received the instrument's orders at these
    // prices (in any order) after the first skipped, and to have taken every
    // one of them.
    void expectTaken(const char *instrument, QList<double> prices, int skipped = 0, int limitMs = 15000) const
    {
        const auto sentNow = [&] { return sent(instrument).mid(skipped); };
        EXPECT_TRUE(waitFor([&] { return sentNow().size() >= prices.size(); }, limitMs))
            << instrument << " sent " << describe(sentNow());
        EXPECT_TRUE(waitFor([&] { return taken(instrument).mid(skipped) == sentNow(); }, limitMs))
            << instrument << " sent " << describe(sentNow()) << ", taken " << describe(taken(instrument).mid(skipped));
        QList<double> received = sentNow();
        std::sort(prices.begin(), prices.end());
        std::sort(received.begin(), received.end());
        EXPECT_EQ(received, prices) << instrument << " sent " << describe(sentNow());
    }

    static std::string describe(const QList<double> &prices)
    {
        QStringList texts;
        for (double price : prices)
            texts << QString::number(price, 'g', 17);
        return texts.join(QLatin1Char(' ')).toStdString();
    }

private:
    const BrokerFrontProcess &front;
};
