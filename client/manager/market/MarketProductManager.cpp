/*
 * Joins two inputs that may arrive in either order: product records through setProducts and status
 * pushes through setProductTradeStatus. A product ID sits either in m_products or in
 * m_pendingTradeStatus, not in both, because a status waits only while its product is not stored
 * and is erased when the product takes it. The option map spreads an underlying's status to its
 * options on both paths. The list getters filter a snapshot of the table, while the single-product
 * lookups read it under the shared lock.
 */
#include "manager/market/MarketProductManager.h"

#include "manager/market/MarketCombinationManager.h"
#include "util/SingletonHolder.h"

#include <easylogging++.h>

#include <algorithm>

namespace {

// The server's trade status of a product that is in continuous trading.
constexpr int kTradingStatus = 2;

// Goes by the display name alone, so a product with an empty name does not count as an option.
bool isOptionName(const QString &name)
{
    return name.contains(QStringLiteral("期权")) || name.contains(QStringLiteral("买权"))
           || name.contains(QStringLiteral("卖权"));
}

void setFound(bool *found, bool value)
{
    if (found)
        *found = value;
}
} // namespace

MarketProductManager *MarketProductManager::instance()
{
    return SingletonHolder<MarketProductManager>::get(ExitOrder::MarketProductManagerPlace);
}

void MarketProductManager::setProducts(const QList<ProductModel> &products)
{
    {
        std::lock_guard<std::shared_mutex> lock(m_lock);
        for (const ProductModel &product : products) {
            if (product.productID.isEmpty()) {
                LOG(ERROR) << QString("品种ID为空，忽略该品种：交易所[%1]名称[%2]")
                                  .arg(product.exchange, product.name);
                continue;
            }
            ProductModel stored = product;
            const auto pending = m_pendingTradeStatus.find(stored.productID);
            if (pending != m_pendingTradeStatus.end()) {
                stored.tradeStatus = pending.value();
                // The status now lives in stored, since the erase invalidates the iterator.
                // Example: status 2 is pushed for A while the option map is still empty, so only A
                // waits; once the map lists B under A, storing A leaves 2 waiting for B, which
                // takes it even if it comes later in this same list.
                m_pendingTradeStatus.erase(pending);
                // The option products come in a later call; they take the
                // underlying's status then. Stored ones got it with the push.
                for (const QString &option : m_optionProductsByUnderlying.value(stored.productID)) {
                    if (!m_products.contains(option))
                        m_pendingTradeStatus.insert(option, stored.tradeStatus);
                }
            }
            // Of two entries with the same ID in one list, the first wins.
            if (!m_products.contains(stored.productID))
                m_products.insert(stored.productID, stored);
        }
    }
    // Emitted after the block has released the lock: a directly connected slot may call a getter,
    // and std::shared_mutex must not be locked again by the thread that holds it.
    emit productSettingFinished();
}

void MarketProductManager::applyTradeStatus(const QString &productID, int status)
{
    // The non-const find detaches the map from snapshots handed out earlier, so their statuses
    // stay as they were.
    const auto product = m_products.find(productID);
    if (product != m_products.end())
        product->tradeStatus = status;
    else
        m_pendingTradeStatus.insert(productID, status);
}

void MarketProductManager::setProductTradeStatus(const QString &productID, int status)
{
    if (productID.isEmpty()) {
        LOG(ERROR) << QString("品种交易状态推送缺少品种ID，状态为%1").arg(status);
        return;
    }
    // One lock spans the product and its options, so no reader sees the underlying changed and an
    // option not yet.
    std::lock_guard<std::shared_mutex> lock(m_lock);
    applyTradeStatus(productID, status);
    for (const QString &option : m_optionProductsByUnderlying.value(productID))
        applyTradeStatus(option, status);
}

bool MarketProductManager::isProductTrading(const QString &productID) const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    const auto product = m_products.constFind(productID);
    return product != m_products.constEnd() && product->tradeStatus == kTradingStatus;
}

int MarketProductManager::productTradeStatus(const QString &productID) const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    const auto product = m_products.constFind(productID);
    return product != m_products.constEnd() ? product->tradeStatus : 0;
}

ProductModel MarketProductManager::getProductModel(const InstrumentModel &instrument, bool *found) const
{
    // Branches off before locking, because the combination lookup takes the shared lock itself.
    if (instrument.category == InstrumentModel::Combination)
        return getArbitaryProductModelOfCombination(instrument.instrumentID, found);

    std::shared_lock<std::shared_mutex> lock(m_lock);
    const auto product = m_products.constFind(instrument.productID);
    if (product == m_products.constEnd()) {
        setFound(found, false);
        return ProductModel();
    }
    setFound(found, true);
    return product.value();
}

ProductModel MarketProductManager::getArbitaryProductModelOfCombination(const QString &instrumentID,
                                                                        bool *found) const
{
    bool held = false;
    const CombinationInstrumentModel combination =
        MarketCombinationManager::instance()->getCombinationInstrumentModel(instrumentID, &held);
    if (held) {
        std::shared_lock<std::shared_mutex> lock(m_lock);
        // The second leg counts only when the first leg's product is not stored.
        for (const InstrumentModel *leg : {&combination.leg1, &combination.leg2}) {
            const auto product = m_products.constFind(leg->productID);
            if (product != m_products.constEnd()) {
                setFound(found, true);
                return product.value();
            }
        }
    }
    // Reached both for an unknown combination and for one with neither leg's product stored.
    LOG(ERROR) << QString("组合合约未能获取product model:%1").arg(instrumentID);
    setFound(found, false);
    return ProductModel();
}

QList<ProductModel> MarketProductManager::productsWhere(
    const std::function<bool(const ProductModel &)> &accept) const
{
    // The lock is held only while the snapshot is taken, so accept runs without it.
    const QMap<QString, ProductModel> table = products();
    QList<ProductModel> result;
    for (const ProductModel &product : table) {
        if (accept(product))
            result.append(product);
    }
    return result;
}

QList<ProductModel> MarketProductManager::getProductsByExchange(const QString &exchange) const
{
    return productsWhere([&exchange](const ProductModel &product) { return product.exchange == exchange; });
}

QList<ProductModel> MarketProductManager::getOptionProducts() const
{
    // Outer products are not excluded, so one with an option name is listed here and in
    // getOuterProducts.
    return productsWhere([](const ProductModel &product) { return isOptionName(product.name); });
}

QList<ProductModel> MarketProductManager::getFuturesProducts() const
{
    return productsWhere(
        [](const ProductModel &product) { return !isOptionName(product.name) && !product.outer; });
}

QList<ProductModel> MarketProductManager::getOuterProducts() const
{
    return productsWhere([](const ProductModel &product) { return product.outer; });
}

QList<ProductModel> MarketProductManager::getNightProducts() const
{
    return productsWhere([](const ProductModel &product) {
        // One night segment is enough; a product without segments is left out.
        return std::any_of(product.tradeTime.cbegin(), product.tradeTime.cend(),
                           [](const ProductTradeTimeSegment &segment) { return segment.night == 1; });
    });
}

QMap<QString, ProductModel> MarketProductManager::products() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_products;
}

QMap<QString, QStringList> MarketProductManager::optionProductsByUnderlying() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_optionProductsByUnderlying;
}

void MarketProductManager::setOptionProductsByUnderlying(const QMap<QString, QStringList> &optionProducts)
{
    std::lock_guard<std::shared_mutex> lock(m_lock);
    // Stored and waiting statuses stay untouched; the new map takes effect with the next push or
    // setProducts call.
    m_optionProductsByUnderlying = optionProducts;
}
