/*
 * Builds the list of broker servers from an ini file and a database table, and carries changes of
 * the user's own entries into both the table and the list. initBrokerInfo puts the file's brokers
 * in place on the calling thread, then posts the database read, after which readCustomRows swaps
 * in a new list with the table's rows behind them. The changes that take an Answer go through
 * onStore, which has the overloads returning bool run as its body; those ask m_read first, write
 * the database next and touch brokerList last. brokerList and m_builtInCount belong together,
 * because the count marks where the custom brokers begin.
 */
#include "manager/trade/TradeBrokerInfoManager.h"

#include "db/LocalDBManager.h"
#include "db/LocalStore.h"
#include "util/PostedCalls.h"
#include "util/DataDirectory.h"
#include "util/DataFolderFile.h"
#include "util/SingletonHolder.h"

#include <easylogging++.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace {
const char *const kBrokerConfigFileName = "BrokerConfig.ini";
const char *const kBrokerListKey = "Broker/BrokerListStr";

// The order is the custom-broker dialog's type list order.
QList<QPair<QString, QString>> serverTypes()
{
    return {
        {QStringLiteral("VKT"), QStringLiteral("Velkranto")},
        {QStringLiteral("VKTSIM"), QStringLiteral("Velkranto模拟")},
        {QStringLiteral("RH"), QStringLiteral("融航")},
        {QStringLiteral("JYS"), QStringLiteral("杰宜斯")},
        {QStringLiteral("QS"), QStringLiteral("期货公司")},
        {QStringLiteral("CYD"), QStringLiteral("创易达")},
        {QStringLiteral("WH"), QStringLiteral("文华")},
        {QStringLiteral("VKTOUT"), QStringLiteral("Velkranto外盘模拟")},
    };
}

// Shifts the row id into the custom range, so row 7 becomes broker 1000000007, and takes the
// stored address text apart: "a:1;;b:2" gives the two addresses a:1 and b:2.
BrokerModel fromRow(const CustomBroker &row)
{
    BrokerModel broker;
    broker.id = TradeBrokerInfoManager::customBrokerId(row.id);
    broker.brokerCode = row.broker_cd;
    broker.brokerName = row.broker_name;
    broker.serverType = row.server_type;
    // Like the configured brokers: an empty address would only make the
    // adapter connect to nowhere.
    broker.tradeAddresses = row.trade_address.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    broker.customFlag = static_cast<quint8>(row.custom_flag);
    broker.brokerTab = row.broker_tab;
    return broker;
}

CustomBroker toRow(const BrokerModel &broker)
{
    CustomBroker row;
    row.id = static_cast<int>(broker.id - TradeBrokerInfoManager::customBrokerIdBase);
    row.broker_cd = broker.brokerCode;
    row.broker_name = broker.brokerName;
    row.server_type = broker.serverType;
    row.trade_address = broker.tradeAddresses.join(QLatin1Char(';'));
    row.custom_flag = broker.customFlag != 0 ? 1 : 0;
    row.broker_tab = broker.brokerTab;
    return row;
}

// Reports the clash and leaves both entries in the list; the first one wins because getBrokerInfo
// scans from the front and stops at the first match.
void logIdClash(qint64 id)
{
    LOG(ERROR) << QStringLiteral("服务器id%1重复，按id查找时只会使用列表中的第一个").arg(id);
}
} // namespace

// Members initialise in the order the header declares them, so m_store must stay declared before
// m_read, whose arguments call retrySetup on it. The lambdas given to m_read capture a bare this,
// which ties them to the destructor's stop.
TradeBrokerInfoManager::TradeBrokerInfoManager(LocalStore *store, StoreRetryPace::Pauses pauses)
    : m_store(store ? store : LocalStore::instance())
    , m_answers(new PostedCalls(this))
    , m_read({tr("自定义服务器"), tr("使用自定义服务器的账户暂不能登录"), tr("新增、修改或删除自定义服务器"), QString()},
             m_store->retrySetup(pauses), [this] { return readCustomRows(); },
             [this](bool unread) {
                 // Told on the manager's thread, where its receivers are.
                 m_answers->post([this, unread] { emit storedReadChanged(unread); });
             })
{
}

TradeBrokerInfoManager::~TradeBrokerInfoManager()
{
    // Nothing posted for this manager runs after it, and no try is due.
    m_store->runAndWait([this] { m_read.stop(); });
}

TradeBrokerInfoManager *TradeBrokerInfoManager::instance()
{
    return SingletonHolder<TradeBrokerInfoManager>::get(ExitOrder::TradeBrokerInfoManagerPlace);
}

QString TradeBrokerInfoManager::defaultBrokerConfigFile()
{
    return DataDirectory::filePath(QLatin1String(kBrokerConfigFileName));
}

void TradeBrokerInfoManager::initBrokerInfo()
{
    initBrokerInfo(defaultBrokerConfigFile());
}

// A second call leaves only the file's brokers in the list until the posted read has put the
// custom ones back. The file is read before the lock is taken, so nobody waits on the disk for
// brokerMutex.
void TradeBrokerInfoManager::initBrokerInfo(const QString &brokerConfigFile)
{
    const QList<BrokerModel> builtIns = readBrokerConfig(brokerConfigFile);
    {
        // List and count change under one lock: a reader that saw the new list with the old count
        // would take built-in brokers for custom ones.
        std::lock_guard<std::mutex> lock(brokerMutex);
        brokerList = builtIns;
        m_builtInCount = builtIns.size();
        // Rebuilt, not appended to: a second initialisation must not repeat the types.
        serverTypeList = serverTypes();
    }
    m_store->post(tr("自定义服务器"), [this] {
        // The flag covers only a read that start() makes before it returns. A later try finds it
        // false and leaves the stored accounts alone.
        m_starting = true;
        m_read.start();
        m_starting = false;
    });
}

// Assembles the new list aside and swaps it in at the end, so other threads see the old list or
// the complete new one. It starts from the first m_builtInCount entries and not from the whole
// list, which makes a repeated read replace the rows: with 3 built-in brokers and 2 rows the
// result is 5 entries each time.
StoredListRead::Outcome TradeBrokerInfoManager::readCustomRows()
{
    bool ok = false;
    const QList<CustomBroker> rows = LocalDBManager::instance()->getCustomBroker(&ok);
    // An empty result with ok set is a valid, empty table. Without ok the list stays as it was and
    // the outcome tells m_read that the rows are still unread.
    if (!ok)
        return StoredListRead::Outcome::Failed;
    QList<BrokerModel> brokers;
    {
        std::lock_guard<std::mutex> lock(brokerMutex);
        brokers = brokerList.mid(0, m_builtInCount);
    }
    // This has to come before the rows are appended, since brokers must hold nothing but built-in
    // entries when it is passed as builtIns.
    if (m_starting)
        migrateAccountBrokerIds(brokers, rows);
    for (const CustomBroker &row : rows)
        brokers.append(fromRow(row));

    QSet<qint64> ids;
    for (const BrokerModel &broker : qAsConst(brokers)) {
        if (ids.contains(broker.id))
            logIdClash(broker.id);
        ids.insert(broker.id);
    }
    LOG(TRACE) << QStringLiteral("共初始化了%1条custom broker类型数据").arg(brokers.size());

    std::lock_guard<std::mutex> lock(brokerMutex);
    brokerList = brokers;
    return StoredListRead::Outcome::Read;
}

// The answer gets the outcome's three values unchanged. The id among them is what the body wrote
// through its pointer, so a body has to set it itself.
void TradeBrokerInfoManager::onStore(const QString &which, LocalStore::ChangeBody change, Answer answer)
{
    m_store->change({tr("自定义服务器"), which, &m_read}, std::move(change), m_answers->poster(),
                    [answer](const LocalStore::Change &done) { answer(done.stored, done.words, done.id); });
}

// The broker is captured by value because the body runs later on another thread, when the caller's
// object may be gone. The arguments refusal and id select the overload that does the work.
void TradeBrokerInfoManager::addCustomBrokerInfo(const BrokerModel &broker, Answer answer)
{
    onStore(addedText(broker),
            [this, broker](QString *refusal, qint64 *id) { return addCustomBrokerInfo(broker, refusal, id); },
            std::move(answer));
}

// The body sets the id before it tries the update, so the answer can name the broker even when the
// update returns false. The delete below does the same.
void TradeBrokerInfoManager::updateCustomBrokerInfo(const BrokerModel &broker, Answer answer)
{
    onStore(
        changedText(broker),
        [this, broker](QString *refusal, qint64 *id) {
            *id = broker.id;
            return updateCustomBrokerInfo(broker, refusal);
        },
        std::move(answer));
}

void TradeBrokerInfoManager::deleteCustomBrokerInfo(qint64 id, Answer answer)
{
    onStore(
        deletedText(id),
        [this, id](QString *refusal, qint64 *deleted) {
            *deleted = id;
            return deleteCustomBrokerInfo(id, refusal);
        },
        std::move(answer));
}

QString TradeBrokerInfoManager::addedText(const BrokerModel &broker)
{
    return tr("新增自定义服务器%1").arg(broker.brokerName);
}

QString TradeBrokerInfoManager::changedText(const BrokerModel &broker)
{
    return tr("修改自定义服务器%1").arg(broker.brokerName);
}

QString TradeBrokerInfoManager::deletedText(qint64 id)
{
    return tr("删除自定义服务器(编号%1)").arg(id);
}

// Keeps the entries in file order and skips what it can't use: a text "a|b||" splits into four
// parts, of which the two blank ones are dropped silently. An unusable file or key gives an empty
// list, which also keeps migrateAccountBrokerIds from moving accounts.
QList<BrokerModel> TradeBrokerInfoManager::readBrokerConfig(const QString &brokerConfigFile)
{
    QList<BrokerModel> brokers;
    QString why;
    if (!DataFolderFile::openable(brokerConfigFile, &why)) {
        LOG(ERROR) << QStringLiteral("服务器配置文件%1%2，不予读取，没有内置服务器").arg(brokerConfigFile, why);
        return brokers;
    }
    // QSettings takes a missing ini file for an empty one and reports no error, so the absence has
    // to be noticed here for the log to name the real cause.
    if (!QFileInfo(brokerConfigFile).isFile()) {
        LOG(ERROR) << QStringLiteral("未能找到服务器配置文件%1，没有内置服务器").arg(brokerConfigFile);
        return brokers;
    }
    QSettings settings(brokerConfigFile, QSettings::IniFormat);
    // Without a codec Qt 5 reads the bytes of an ini file as Latin-1, which would garble Chinese
    // broker names; it is set before value() fetches the text.
    settings.setIniCodec("utf-8");
    const QVariant value = settings.value(QLatin1String(kBrokerListKey));
    if (settings.status() != QSettings::NoError)
        LOG(ERROR) << QStringLiteral("服务器配置文件%1格式有误，只读取其中能识别的内容").arg(brokerConfigFile);
    // Unquoted, a value with "," reads as a list: the commas belong to the
    // address fields.
    const QString text = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                               : value.toString();
    if (text.isEmpty()) {
        LOG(ERROR) << QStringLiteral("服务器配置文件%1中没有%2，没有内置服务器")
                          .arg(brokerConfigFile, QLatin1String(kBrokerListKey));
        return brokers;
    }
    for (const QString &entry : text.split(QLatin1Char('|'))) {
        // A trailing or doubled "|" leaves an empty entry, which is no error.
        if (entry.trimmed().isEmpty())
            continue;
        BrokerModel broker;
        // A broken entry is logged there and skipped.
        if (!BrokerModel::parseConfigEntry(entry, broker))
            continue;
        // The base itself is refused too, so 999999999 is the highest id a configured broker can
        // have.
        if (broker.id >= customBrokerIdBase) {
            LOG(ERROR) << QStringLiteral("内置服务器id%1超出范围(须小于%2)，已忽略").arg(broker.id).arg(customBrokerIdBase);
            continue;
        }
        brokers.append(broker);
    }
    return brokers;
}

// Returns a copy made under the lock, because a reference into brokerList would dangle as soon as
// the store thread swaps the list.
BrokerModel TradeBrokerInfoManager::getBrokerInfo(qint64 id)
{
    std::lock_guard<std::mutex> lock(brokerMutex);
    for (const BrokerModel &broker : qAsConst(brokerList)) {
        if (broker.id == id)
            return broker;
    }
    return BrokerModel();
}

QList<BrokerModel> TradeBrokerInfoManager::getBrokerInfoList(const QString &brokerTab)
{
    std::lock_guard<std::mutex> lock(brokerMutex);
    QList<BrokerModel> brokers;
    for (const BrokerModel &broker : qAsConst(brokerList)) {
        if (broker.brokerTab == brokerTab)
            brokers.append(broker);
    }
    return brokers;
}

// An account with broker_id 7 is moved to 1000000007 if row 7 exists and no built-in broker has id
// 7. Once moved, its id no longer matches an ordinary row id, so running this at each start
// changes nothing further.
void TradeBrokerInfoManager::migrateAccountBrokerIds(const QList<BrokerModel> &builtIns,
                                                     const QList<CustomBroker> &rows)
{
    if (builtIns.isEmpty() || rows.isEmpty())
        return;
    QSet<qint64> builtInIds;
    for (const BrokerModel &broker : builtIns)
        builtInIds.insert(broker.id);
    QSet<qint64> rowIds;
    for (const CustomBroker &row : rows)
        rowIds.insert(row.id);
    LocalDBManager *db = LocalDBManager::instance();
    // An account table the database refused is moved at the next start.
    for (CustomAccount account : db->getCustomAccount()) {
        const qint64 brokerId = account.broker_id;
        if (!rowIds.contains(brokerId))
            continue;
        if (builtInIds.contains(brokerId)) {
            LOG(ERROR) << QStringLiteral("账户%1的服务器id%2同时是内置和自定义服务器，保留内置服务器")
                              .arg(account.id)
                              .arg(brokerId);
            continue;
        }
        // The sum fits an int for row ids up to 1147483647. Each account is written on its own, so
        // one failed write leaves that account on its old id and the loop goes on.
        account.broker_id = static_cast<int>(customBrokerId(static_cast<int>(brokerId)));
        if (db->updateCustomAccount(account))
            LOG(INFO) << QStringLiteral("账户%1的自定义服务器id由%2改为%3").arg(account.id).arg(brokerId).arg(account.broker_id);
        else
            LOG(ERROR) << QStringLiteral("账户%1的自定义服务器id未能更新，仍为%2").arg(account.id).arg(brokerId);
    }
}

// The caller must hold brokerMutex. The search begins at m_builtInCount, so the id of a built-in
// broker gives -1 and can't be updated or deleted.
int TradeBrokerInfoManager::indexOfCustomBroker(qint64 id) const
{
    for (int i = m_builtInCount; i < brokerList.size(); ++i) {
        if (brokerList.at(i).id == id)
            return i;
    }
    return -1;
}

bool TradeBrokerInfoManager::addCustomBrokerInfo(const BrokerModel &broker, QString *refusal, qint64 *id)
{
    if (m_read.refuses(addedText(broker), refusal))
        return false;
    CustomBroker row = toRow(broker);
    // Discards the id toRow derived from a broker not stored yet. The insert hands the real one
    // back through the pointer: row 12 becomes broker 1000000012.
    row.id = 0;
    if (!LocalDBManager::instance()->insertCustomBroker(&row)) {
        LOG(ERROR) << QStringLiteral("往数据库添加broker信息时发生了错误");
        return false;
    }
    BrokerModel added = broker;
    added.id = customBrokerId(row.id);
    if (id)
        *id = added.id;
    std::lock_guard<std::mutex> lock(brokerMutex);
    brokerList.append(added);
    return true;
}

bool TradeBrokerInfoManager::updateCustomBrokerInfo(const BrokerModel &broker, QString *refusal)
{
    if (m_read.refuses(changedText(broker), refusal))
        return false;
    {
        // The store thread alone changes the custom brokers: the one found
        // here is there after the write.
        std::lock_guard<std::mutex> lock(brokerMutex);
        // Also keeps built-in ids away from toRow, which would turn broker 5 into row -999999995.
        if (indexOfCustomBroker(broker.id) < 0) {
            LOG(ERROR) << QStringLiteral("未能找到id为%1的对应的服务器数据，无法修改").arg(broker.id);
            return false;
        }
    }
    if (!LocalDBManager::instance()->updateCustomBroker(toRow(broker))) {
        LOG(ERROR) << QStringLiteral("往数据库保存broker信息时发生了错误");
        return false;
    }
    std::lock_guard<std::mutex> lock(brokerMutex);
    // The whole entry is replaced, so the caller must pass a complete broker and not just the
    // changed fields.
    brokerList[indexOfCustomBroker(broker.id)] = broker;
    return true;
}

bool TradeBrokerInfoManager::deleteCustomBrokerInfo(qint64 id, QString *refusal)
{
    if (m_read.refuses(deletedText(id), refusal))
        return false;
    {
        std::lock_guard<std::mutex> lock(brokerMutex);
        if (indexOfCustomBroker(id) < 0) {
            LOG(ERROR) << QStringLiteral("未能找到id为%1的对应的服务器数据，无法删除").arg(id);
            return false;
        }
    }
    // Only the id is filled in, with the base taken off: broker 1000000012 deletes row 12.
    CustomBroker row;
    row.id = static_cast<int>(id - customBrokerIdBase);
    if (!LocalDBManager::instance()->deleteCustomBroker(row)) {
        LOG(ERROR) << QStringLiteral("从数据库删除broker信息时发生了错误");
        return false;
    }
    std::lock_guard<std::mutex> lock(brokerMutex);
    // The index is never below m_builtInCount, so the count stays right after the removal.
    brokerList.removeAt(indexOfCustomBroker(id));
    return true;
}
