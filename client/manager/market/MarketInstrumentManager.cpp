/*
 * Holds the instrument tables in memory and answers lookups from copies of them. Writers take
 * m_writeMutex, build a complete new table and swap it in under m_lock, so readers wait only for
 * the swap; the order is m_writeMutex first, then m_lock. The watch list is also kept in the local
 * database: its changes and reads run as tasks on the store thread, which updates the database
 * before the table and then has the change signal posted to the manager's thread. Its entries are
 * looked up in the main instrument table, so that table has to be filled before the watch list is
 * read.
 */
#include "manager/market/MarketInstrumentManager.h"

#include "db/CustomInstrument.h"
#include "db/LocalDBManager.h"
#include "db/LocalStore.h"
#include "db/StoreRefusal.h"
#include "manager/market/MarketProductManager.h"
#include "util/ExitOrder.h"
#include "util/GuiThreadAffinity.h"
#include "util/PostedCalls.h"

#include <QMutexLocker>
#include <QStringList>

#include <easylogging++.h>

#include <algorithm>
#include <atomic>

namespace {
// Written with release and read with acquire order, so that a thread that sees the pointer also
// sees the finished object behind it.
std::atomic<MarketInstrumentManager *> g_marketInstrumentManager{nullptr};

// A function-local static is built on first use, so the mutex is ready even if instance() is
// called during static initialisation.
QMutex &creationMutex()
{
    static QMutex mutex;
    return mutex;
}

// Instruments without an id cannot be keyed; they are logged and left out.
bool hasInstrumentID(const InstrumentModel &instrument)
{
    if (!instrument.instrumentID.isEmpty())
        return true;
    LOG(ERROR) << QString("合约ID为空，忽略该合约：品种[%1]交易所[%2]")
                      .arg(instrument.productID, instrument.exchange);
    return false;
}

// When an id occurs twice, the later record replaces the earlier one.
void storeById(QMap<QString, InstrumentModel> &table, const QList<InstrumentModel> &instruments)
{
    for (const InstrumentModel &instrument : instruments) {
        if (hasInstrumentID(instrument))
            table.insert(instrument.instrumentID, instrument);
    }
}

// Lower-cased character by character, as the search field's keys are built.
QString lowerCaseByCharacter(const QString &text)
{
    // Each character is replaced by exactly one other, so the text keeps its length and its
    // prefixes line up with those of the id.
    QString lower = text;
    for (QChar &character : lower)
        character = character.toLower();
    return lower;
}

// Options and combinations are reached through their own views, not the search.
bool isSearchable(const InstrumentModel &instrument)
{
    return instrument.category != InstrumentModel::Option
           && instrument.category != InstrumentModel::Combination;
}

// Maps each lower-cased prefix of an id to the instruments that begin with it, so that a search is
// one lookup per typed text. The id "AB12" is listed under "a", "ab", "ab1" and "ab12". The source
// table is walked in key order, so each list is in id order too.
QMap<QString, QList<InstrumentModel>> buildPrefixIndex(const QMap<QString, InstrumentModel> &instruments)
{
    QMap<QString, QList<InstrumentModel>> index;
    for (const InstrumentModel &instrument : instruments) {
        if (!isSearchable(instrument))
            continue;
        const QString lower = lowerCaseByCharacter(instrument.instrumentID);
        for (int length = 1; length <= lower.size(); ++length)
            index[lower.left(length)].append(instrument);
    }
    return index;
}

// The comparison is case-sensitive, so exchange codes that differ only in case form separate
// groups.
void sortByExchangeAndId(QList<InstrumentModel> &instruments)
{
    std::sort(instruments.begin(), instruments.end(), [](const InstrumentModel &a, const InstrumentModel &b) {
        if (a.exchange != b.exchange)
            return a.exchange < b.exchange;
        return a.instrumentID < b.instrumentID;
    });
}

QList<InstrumentModel> marketOf(const QMap<QString, InstrumentModel> &table, bool outer)
{
    QList<InstrumentModel> result;
    for (const InstrumentModel &instrument : table) {
        if (instrument.outer == outer)
            result.append(instrument);
    }
    return result;
}

// Works on its own copy of the table, so the caller's stays unchanged until the result is swapped
// in. Entries go by their own outer flag, and the other market's are kept; an empty list therefore
// just clears one market.
QMap<QString, InstrumentModel> replaceMarket(QMap<QString, InstrumentModel> table,
                                             const QList<InstrumentModel> &instruments, bool outer)
{
    for (auto entry = table.begin(); entry != table.end();) {
        // erase() returns the entry after the removed one, so the iterator is advanced only when
        // the entry stays.
        if (entry->outer == outer)
            entry = table.erase(entry);
        else
            ++entry;
    }
    storeById(table, instruments);
    return table;
}
} // namespace

MarketInstrumentManager *MarketInstrumentManager::instance()
{
    // The usual case takes no lock. The mutex matters only while no manager exists, and the
    // pointer is then read again because another thread may have made one during the wait.
    MarketInstrumentManager *manager = g_marketInstrumentManager.load(std::memory_order_acquire);
    if (manager)
        return manager;
    QMutexLocker lock(&creationMutex());
    manager = g_marketInstrumentManager.load(std::memory_order_acquire);
    if (!manager) {
        manager = new MarketInstrumentManager();
        // Done before the pointer is published, so that no other thread gets a manager that has
        // not been adopted yet.
        GuiThreadAffinity::adopt(manager);
        g_marketInstrumentManager.store(manager, std::memory_order_release);
        InstrumentDirectory::install(manager);
        ExitOrder::registerTeardown(ExitOrder::MarketInstrumentManagerPlace,
                                    &MarketInstrumentManager::releaseInstance);
    }
    return manager;
}

// Without a store given, the shared one is used. The initialiser of m_watchRead already calls
// m_store, and members are initialised in the order of their declaration, so m_store has to be
// declared before it.
MarketInstrumentManager::MarketInstrumentManager(LocalStore *store, StoreRetryPace::Pauses pauses)
    : m_store(store ? store : LocalStore::instance())
    , m_told(new PostedCalls(this))
    , m_watchRead({tr("自选合约"), tr("自选列表暂不列出"), tr("加入或移除自选合约"), QString()},
                  m_store->retrySetup(pauses), [this] { return readCustomInstruments(); },
                  [this](bool) { tellCustomInstrumentChanged(); })
{
}

MarketInstrumentManager::~MarketInstrumentManager()
{
    // Nothing posted for this manager runs after it, and no try is due.
    m_store->runAndWait([this] { m_watchRead.stop(); });
}

void MarketInstrumentManager::releaseInstance()
{
    QMutexLocker lock(&creationMutex());
    // The pointer is taken out before the object is deleted, so instance() can no longer hand it
    // out. The directory is cleared only if it still refers to this manager, which leaves one
    // installed by someone else in place.
    MarketInstrumentManager *manager = g_marketInstrumentManager.exchange(nullptr, std::memory_order_acq_rel);
    if (manager && InstrumentDirectory::installed() == manager)
        InstrumentDirectory::install(nullptr);
    delete manager;
}

// Matches the whole text: "2" and "6" both give Option, and anything unlisted, the empty text
// included, gives OtherProductClass. The result decides what the search index holds, since options
// and combinations are left out of it.
qint32 MarketInstrumentManager::categoryOfProductClass(const QString &productClass)
{
    if (productClass == QLatin1String("1"))
        return InstrumentModel::Futures;
    if (productClass == QLatin1String("3"))
        return InstrumentModel::Combination;
    if (productClass == QLatin1String("2") || productClass == QLatin1String("6"))
        return InstrumentModel::Option;
    if (productClass == QLatin1String("888"))
        return InstrumentModel::ContinuousMain;
    return InstrumentModel::OtherProductClass;
}

// Callers hold m_writeMutex and pass a finished table, so m_lock is held exclusively for the
// assignment alone. Without the writer mutex, two writers could start from the same old table and
// the second would undo the first one's change.
template <class Table>
void MarketInstrumentManager::replace(Table &member, const Table &table)
{
    std::lock_guard<std::shared_mutex> lock(m_lock);
    member = table;
}

void MarketInstrumentManager::setInstruments(const QList<InstrumentModel> &instruments)
{
    std::lock_guard<std::mutex> writer(m_writeMutex);
    // Read without m_lock: the table changes only under m_writeMutex, which is held here. Starting
    // from the current table makes this a merge, so instruments absent from the list stay.
    QMap<QString, InstrumentModel> table = m_instruments;
    QMap<QString, QStringList> optionProducts;
    for (const InstrumentModel &instrument : instruments) {
        if (!hasInstrumentID(instrument))
            continue;
        // A copy is stored because the category is always derived from the product class, whatever
        // the incoming record says.
        InstrumentModel stored = instrument;
        stored.category = categoryOfProductClass(stored.productClass);
        if (stored.category == InstrumentModel::Option && !stored.productID.isEmpty()
            && !stored.underlyingProductID.isEmpty()) {
            // Two options with product "Xo" on underlying product "X" yield one entry, X with the
            // list [Xo]. Options lacking either product id are still stored as instruments but add
            // nothing here.
            QStringList &options = optionProducts[stored.underlyingProductID];
            if (!options.contains(stored.productID))
                options.append(stored.productID);
        }
        table.insert(stored.instrumentID, stored);
    }
    // Rebuilt from the whole table, so that a reload lists every instrument
    // once per prefix, with its latest record.
    const QMap<QString, QList<InstrumentModel>> index = buildPrefixIndex(table);
    {
        // Table and index are swapped under one lock, so no reader finds the new table beside the
        // old index.
        std::lock_guard<std::shared_mutex> lock(m_lock);
        m_instruments = table;
        m_instrumentPrefixIndex = index;
    }
    // Called after m_lock is released. The map covers only the instruments of this call, not the
    // whole table.
    MarketProductManager::instance()->setOptionProductsByUnderlying(optionProducts);
}

InstrumentModel MarketInstrumentManager::getInstrument(const QString &instrumentID, bool *found) const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    // The iterator is valid only while the lock is held; the return statement copies the record
    // before the lock is released. An unknown id gives a default record, so callers that must tell
    // the difference pass found.
    const auto instrument = m_instruments.constFind(instrumentID);
    const bool held = instrument != m_instruments.constEnd();
    if (found)
        *found = held;
    return held ? instrument.value() : InstrumentModel();
}

InstrumentDirectory::Entry MarketInstrumentManager::findInstrument(const QString &instrumentID) const
{
    bool found = false;
    const InstrumentModel instrument = getInstrument(instrumentID, &found);
    Entry entry;
    if (found) {
        entry.instrumentID = instrument.instrumentID;
        entry.productID = instrument.productID;
        entry.category = instrument.category;
        // Without a positive price tick the number of decimals has no meaning, and -1 says so. An
        // unknown id leaves the entry at its defaults.
        entry.tickDecimals = instrument.priceTick > 0.0 ? instrument.tickDecimals : -1;
    }
    return entry;
}

QList<InstrumentModel> MarketInstrumentManager::instrumentsWhere(
    const std::function<bool(const InstrumentModel &)> &accept) const
{
    // Filters a snapshot, so accept runs without the lock and may itself call the manager's
    // getters. Results come in id order.
    const QMap<QString, InstrumentModel> table = instruments();
    QList<InstrumentModel> result;
    for (const InstrumentModel &instrument : table) {
        if (accept(instrument))
            result.append(instrument);
    }
    return result;
}

QList<InstrumentModel> MarketInstrumentManager::getCombinationInstruments() const
{
    return instrumentsWhere(
        [](const InstrumentModel &instrument) { return instrument.category == InstrumentModel::Combination; });
}

QList<InstrumentModel> MarketInstrumentManager::getOptionInstrumentsByExchange(const QString &exchange) const
{
    // Both sides are upper-cased, so "abc" finds instruments stored under "ABC".
    const QString upper = exchange.toUpper();
    return instrumentsWhere([&upper](const InstrumentModel &instrument) {
        return instrument.category == InstrumentModel::Option && instrument.exchange.toUpper() == upper;
    });
}

QList<InstrumentModel> MarketInstrumentManager::getFuturesInstrumentsByExchange(const QString &exchange) const
{
    const QString upper = exchange.toUpper();
    // Continuous main contracts are listed together with the futures; options and combinations
    // have queries of their own.
    QList<InstrumentModel> result = instrumentsWhere([&upper](const InstrumentModel &instrument) {
        return (instrument.category == InstrumentModel::Futures
                || instrument.category == InstrumentModel::ContinuousMain)
               && instrument.exchange.toUpper() == upper;
    });
    sortByExchangeAndId(result);
    return result;
}

QList<InstrumentModel> MarketInstrumentManager::getCombinationInstrumentsByExchange(const QString &exchange) const
{
    const QString upper = exchange.toUpper();
    QList<InstrumentModel> result = instrumentsWhere([&upper](const InstrumentModel &instrument) {
        return instrument.category == InstrumentModel::Combination && instrument.exchange.toUpper() == upper;
    });
    sortByExchangeAndId(result);
    return result;
}

QList<InstrumentModel> MarketInstrumentManager::getInstrumentsByProduct(const QString &productID) const
{
    const QString upper = productID.toUpper();
    QList<InstrumentModel> result = instrumentsWhere(
        [&upper](const InstrumentModel &instrument) { return instrument.productID.toUpper() == upper; });
    // The match ignores case but the sort does not: for products "a" and "A", all instruments of
    // "A" come first, then those of "a", each group in id order.
    std::sort(result.begin(), result.end(), [](const InstrumentModel &a, const InstrumentModel &b) {
        if (a.productID != b.productID)
            return a.productID < b.productID;
        return a.instrumentID < b.instrumentID;
    });
    return result;
}

void MarketInstrumentManager::setMainInstruments(const QList<InstrumentModel> &instruments, bool outer)
{
    // The mutex spans reading the old table and storing the new one; otherwise simultaneous calls
    // for the two markets could each drop the other's instruments.
    std::lock_guard<std::mutex> writer(m_writeMutex);
    replace(m_mainInstruments, replaceMarket(m_mainInstruments, instruments, outer));
}

QList<InstrumentModel> MarketInstrumentManager::getMainInstruments(bool outer) const
{
    return marketOf(mainInstruments(), outer);
}

void MarketInstrumentManager::setSubMainInstruments(const QList<InstrumentModel> &instruments, bool outer)
{
    std::lock_guard<std::mutex> writer(m_writeMutex);
    replace(m_subMainInstruments, replaceMarket(m_subMainInstruments, instruments, outer));
}

void MarketInstrumentManager::setNightInstruments(const QList<InstrumentModel> &instruments)
{
    // Replaces the whole table, both markets included, unlike the main and sub-main setters. It is
    // built before the mutex is taken, as it does not depend on the old content.
    QMap<QString, InstrumentModel> table;
    storeById(table, instruments);
    std::lock_guard<std::mutex> writer(m_writeMutex);
    replace(m_nightInstruments, table);
}

QList<InstrumentModel> MarketInstrumentManager::getNightMainInstruments() const
{
    QMap<QString, InstrumentModel> night;
    QMap<QString, InstrumentModel> main;
    {
        // Both tables are copied under one lock, so the intersection belongs to a single moment.
        // The records returned are those of the night table.
        std::shared_lock<std::shared_mutex> lock(m_lock);
        night = m_nightInstruments;
        main = m_mainInstruments;
    }
    QList<InstrumentModel> result;
    for (const InstrumentModel &instrument : night) {
        if (main.contains(instrument.instrumentID))
            result.append(instrument);
    }
    return result;
}

void MarketInstrumentManager::setContinuousMainInstruments(const QList<InstrumentModel> &instruments)
{
    QMap<QString, InstrumentModel> table;
    storeById(table, instruments);
    // As with the night table, the previous content goes completely, so an empty list clears it.
    std::lock_guard<std::mutex> writer(m_writeMutex);
    replace(m_continuousMainInstruments, table);
}

void MarketInstrumentManager::addCustomInstrument(const QString &instrumentID)
{
    postCustomInstrument(instrumentID, true);
}

void MarketInstrumentManager::removeCustomInstrument(const QString &instrumentID)
{
    postCustomInstrument(instrumentID, false);
}

// Returns before anything is stored: the change runs later on the store thread and ends in
// onCustomInstrumentChanged, in an error message, or in nothing when there is nothing to change.
void MarketInstrumentManager::postCustomInstrument(const QString &instrumentID, bool add)
{
    const QString which = (add ? tr("加入自选合约%1") : tr("移除自选合约%1")).arg(instrumentID);
    // Refused at once while the watch list is not read: not behind the
    // reads and the changes posted before it.
    if (refusedUnread(which))
        return;
    m_store->post(tr("自选合约"), [this, instrumentID, add] { storeCustomInstrument(instrumentID, add); }, which);
}

bool MarketInstrumentManager::refusedUnread(const QString &which) const
{
    // An empty refusal means that the watch list has been read and may be changed. Otherwise the
    // user is told why, and the caller has only to return.
    const QString refusal = m_watchRead.refusal(which);
    if (refusal.isEmpty())
        return false;
    StoredListRead::tell(LogLevelError, refusal);
    return true;
}

void MarketInstrumentManager::storeCustomInstrument(const QString &instrumentID, bool add)
{
    // Checked again on the store thread, because the state may have changed while the task was
    // waiting in the queue.
    if (refusedUnread((add ? tr("加入自选合约%1") : tr("移除自选合约%1")).arg(instrumentID)))
        return;
    InstrumentModel instrument;
    {
        std::shared_lock<std::shared_mutex> lock(m_lock);
        const auto listed = m_instruments.constFind(instrumentID);
        // The store thread alone changes the watch list: what is looked at
        // here holds until the change below.
        if (m_customInstruments.contains(instrumentID) == add || (add && listed == m_instruments.constEnd()))
            return;
        // Copied while the lock is held, since the iterator must not be used once it is released.
        if (add)
            instrument = listed.value();
    }
    CustomInstrument row;
    row.instrumentid = instrumentID;
    LocalDBManager *db = LocalDBManager::instance();
    // The database goes first: if it fails, the table in memory is left untouched and the two
    // still agree.
    if (!(add ? db->insertCustomInstrument(row) : db->deleteCustomInstrument(instrumentID))) {
        // Fetched right after the failed call, before other store work can change it. When no
        // refusal was recorded, the message points to the log instead.
        const QString held = StoreRefusal::lastRefused();
        StoredListRead::tell(LogLevelError, (add ? tr("合约%1未能加入自选：%2") : tr("合约%1未能移除自选：%2"))
                                                .arg(instrumentID, held.isEmpty() ? tr("本地数据库未能保存，原因见日志")
                                                                                  : held));
        return;
    }
    {
        std::lock_guard<std::mutex> writer(m_writeMutex);
        // customInstruments() takes m_lock for reading while m_writeMutex is held. That fits the
        // lock order used throughout; taking m_writeMutex with m_lock held could deadlock.
        QMap<QString, InstrumentModel> custom = customInstruments();
        if (add)
            custom.insert(instrumentID, instrument);
        else
            custom.remove(instrumentID);
        replace(m_customInstruments, custom);
    }
    tellCustomInstrumentChanged();
}

void MarketInstrumentManager::tellCustomInstrumentChanged()
{
    // Told on the manager's thread, where its receivers are; from the store
    // thread too.
    m_told->post([this] { emit onCustomInstrumentChanged(); });
}

QList<InstrumentModel> MarketInstrumentManager::getCustomInstruments() const
{
    return customInstruments().values();
}

void MarketInstrumentManager::loadCustomInstruments()
{
    // Posted to the store thread so that the read and the changes to the watch list run one after
    // another.
    m_store->post(tr("自选合约"), [this] { m_watchRead.start(); });
}

StoredListRead::Outcome MarketInstrumentManager::readCustomInstruments()
{
    bool read = false;
    const QList<CustomInstrument> rows = LocalDBManager::instance()->getCustomInstrument(&read);
    // A failed read leaves the current table as it is and sends no signal, so an unreadable
    // database is not mistaken for an empty watch list.
    if (!read)
        return StoredListRead::Outcome::Failed;
    const QMap<QString, InstrumentModel> listed = instruments();
    QMap<QString, InstrumentModel> custom;
    for (const CustomInstrument &row : rows) {
        const auto instrument = listed.constFind(row.instrumentid);
        // A row whose instrument is not in the main table is left out here but stays in the
        // database, so a later load can pick it up. The entries are copies of the records as they
        // are now; setInstruments() does not refresh them.
        if (instrument != listed.constEnd())
            custom.insert(row.instrumentid, instrument.value());
    }
    {
        std::lock_guard<std::mutex> writer(m_writeMutex);
        replace(m_customInstruments, custom);
    }
    tellCustomInstrumentChanged();
    return StoredListRead::Outcome::Read;
}

QList<InstrumentModel> MarketInstrumentManager::getInstrumentListContaining(const QString &instrumentID) const
{
    bool found = false;
    const InstrumentModel instrument = getInstrument(instrumentID, &found);
    if (!found)
        return {};
    const QList<InstrumentModel> current = currentInstrumentList();
    // With X asked for, a current list of X and Y is returned as it is, while a list of X alone,
    // or one without X, gives way to the list of X's exchange. An unknown id has already returned
    // an empty list.
    const bool inCurrent = std::any_of(current.cbegin(), current.cend(), [&instrumentID](const InstrumentModel &entry) {
        return entry.instrumentID == instrumentID;
    });
    // A list of this instrument alone (a search that found it) leaves the
    // page keys nothing to step to: its exchange's list stands in.
    if (inCurrent && current.size() > 1)
        return current;
    if (instrument.category == InstrumentModel::Option)
        return getOptionInstrumentsByExchange(instrument.exchange);
    return getFuturesInstrumentsByExchange(instrument.exchange);
}

void MarketInstrumentManager::setCurrentInstrumentList(const QList<InstrumentModel> &instruments)
{
    // Keeps the records as passed in, in the caller's order; currentInstrumentList() returns them
    // in that same order.
    std::lock_guard<std::mutex> writer(m_writeMutex);
    replace(m_currentInstrumentList, instruments);
}

QMap<QString, InstrumentModel> MarketInstrumentManager::instruments() const
{
    // The lock covers only the copy, which is cheap because Qt containers share their data until
    // one is changed. A later update swaps in another table and leaves the caller's copy as it
    // was; the getters below work the same way.
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_instruments;
}

QMap<QString, QList<InstrumentModel>> MarketInstrumentManager::instrumentPrefixIndex() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    // Keys are lower case, so a search text has to be lower-cased character by character before it
    // is looked up.
    return m_instrumentPrefixIndex;
}

QMap<QString, InstrumentModel> MarketInstrumentManager::mainInstruments() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_mainInstruments;
}

QMap<QString, InstrumentModel> MarketInstrumentManager::subMainInstruments() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_subMainInstruments;
}

QMap<QString, InstrumentModel> MarketInstrumentManager::nightInstruments() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_nightInstruments;
}

QMap<QString, InstrumentModel> MarketInstrumentManager::continuousMainInstruments() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_continuousMainInstruments;
}

QMap<QString, InstrumentModel> MarketInstrumentManager::customInstruments() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_customInstruments;
}

QList<InstrumentModel> MarketInstrumentManager::currentInstrumentList() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_currentInstrumentList;
}
