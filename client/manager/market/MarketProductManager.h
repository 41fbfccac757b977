#pragma once

#include "model/InstrumentModel.h"
#include "model/ProductModel.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <shared_mutex>

// The process-wide table of products: names, ticks, trading-time segments and
// the trade status the market-data server pushes.
//
// Threads: setProducts, setProductTradeStatus and
// setOptionProductsByUnderlying run on the market-data manager's thread
// (productSettingFinished is emitted there); the trading units, the GUI thread
// and the trade engine read at any time. Every member is guarded by the
// manager's read-write lock: readers get copies (implicitly shared, so a copy
// costs nothing until the writer changes the table), a writer changes the
// tables under the write lock. The lock is never held while another manager
// is asked or a signal is emitted.
class MarketProductManager : public QObject
{
    Q_OBJECT

public:
    // Tests build their own tables; the client uses instance().
    MarketProductManager() = default;

    // Created on first use; the exit-time teardown deletes it.
    static MarketProductManager *instance();

    // Stores the products not held yet (a product already held keeps its
    // record and status) and hands them the statuses pushed before they came.
    void setProducts(const QList<ProductModel> &products);
    // The latest status of a product and of the option products written on
    // it; kept aside for products that are not stored yet.
    void setProductTradeStatus(const QString &productID, int status);
    bool isProductTrading(const QString &productID) const;
    // The last pushed trade status of a stored product; 0 when none was
    // pushed yet or the product is not stored.
    int productTradeStatus(const QString &productID) const;

    // found (may be null) receives 1 when a product was found, 0 otherwise.
    ProductModel getProductModel(const InstrumentModel &instrument, bool *found) const;
    // The product of the first leg of a combination, else of its second leg.
    ProductModel getArbitaryProductModelOfCombination(const QString &instrumentID, bool *found) const;

    // Each list in ascending productID order.
    QList<ProductModel> getProductsByExchange(const QString &exchange) const;
    QList<ProductModel> getOptionProducts() const;
    QList<ProductModel> getFuturesProducts() const;
    QList<ProductModel> getOuterProducts() const;
    QList<ProductModel> getNightProducts() const;

    // Snapshot of every stored product, keyed by productID.
    QMap<QString, ProductModel> products() const;

    // Option product ids by the productID of their underlying product;
    // replaced whole by the instrument table after every instrument list.
    QMap<QString, QStringList> optionProductsByUnderlying() const;
    void setOptionProductsByUnderlying(const QMap<QString, QStringList> &optionProducts);

signals:
    // Once at the end of every setProducts call, also for an empty list.
    void productSettingFinished();

private:
    // Write lock held: the status goes to a stored product or waits for it.
    void applyTradeStatus(const QString &productID, int status);
    QList<ProductModel> productsWhere(const std::function<bool(const ProductModel &)> &accept) const;

    mutable std::shared_mutex m_lock;
    QMap<QString, ProductModel> m_products;
    QMap<QString, QStringList> m_optionProductsByUnderlying;
    QMap<QString, int> m_pendingTradeStatus;
};
