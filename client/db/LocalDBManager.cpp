#include "db/LocalDBManager.h"

#include "db/LocalPriceCond.h"
#include "db/LocalTimeCond.h"
#include "db/SqlDao.h"
#include "db/SqlDatabase.h"
#include "util/ExitOrder.h"
#include "util/QAESEncryption.h"

#include <easylogging++.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QTextCodec>
#include <QUuid>

#include <atomic>

namespace {

std::atomic<LocalDBManager *> g_localDBManager {nullptr};

QMutex &creationMutex()
{
    static QMutex mutex;
    return mutex;
}

const char *const kDatabaseFileName = "client.sqlite";

// Built-in defaults of the two secrets; DefaultConfig.ini may override them.
// Files written under the defaults stay readable as long as the setting is
// absent.
const char *const kDefaultDatabasePassword = "qwmvtrhplkzxcbnsgfdyueoiajmkrp";
const char *const kDefaultPassPhrase = "pvkrmzqtwlxhbn";
const char *const kDatabasePasswordKey = "Database/Password";
const char *const kPassPhraseKey = "Database/PassPhrase";

// Each adds a column that older versions of the client did not have. On a
// file that already has the column the statement fails, which is expected.
const char *const kMigrations[] = {
    "ALTER TABLE LocalPriceCond ADD COLUMN HEDGETYPE INTEGER DEFAULT NULL",
    "ALTER TABLE LocalPriceCond ADD COLUMN priceTick INTEGER DEFAULT NULL",
    "ALTER TABLE LocalPriceCond ADD COLUMN isStopLossProfit INTEGER DEFAULT NULL",
    "ALTER TABLE LocalPriceCond ADD COLUMN maxPrice FLOAT DEFAULT NULL",
    "ALTER TABLE LocalPriceCond ADD COLUMN moveStopLossPrice FLOAT DEFAULT NULL",
    "ALTER TABLE LocalPriceCond ADD COLUMN stopLossProfitOrderID TEXT DEFAULT NULL",
    "ALTER TABLE LocalTimeCond ADD COLUMN HEDGETYPE INTEGER DEFAULT NULL",
};

constexpr int kCipherBlockSize = 16;

QString configValue(const char *key, const char *fallback)
{
    QSettings settings(QCoreApplication::applicationDirPath() + QStringLiteral("/DefaultConfig.ini"),
                       QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QString value = settings.value(QLatin1String(key)).toString();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

QByteArray passwordKey(const QString &passPhrase)
{
    return QCryptographicHash::hash(passPhrase.toUtf8(), QCryptographicHash::Md5);
}

LocalPriceCond toEntity(const LocalPriceCondOrderModel &order)
{
    LocalPriceCond row;
    row.id = order.id;
    row.ORDERID = order.orderId;
    row.CONDORDERSTATE = order.condOrderState;
    row.ACCOUNTID = order.accountId;
    row.ACCOUNTNAME = order.accountName;
    row.VALIDTYPE = order.validType;
    row.TRADINGDAY = order.tradingDay;
    row.INSTRUMENTID = order.instrumentId;
    row.DIRECTION = order.direction;
    row.OFFSET = order.offset;
    row.ORDERCOUNT = order.orderCount;
    row.CREATIONTIME = order.creationTime;
    row.ISVALID = order.isValid;
    row.ORDERPRICETYPE = order.orderPriceType;
    row.ORDERPRICE = order.orderPrice;
    row.CONDORDERPRICETYPE = order.condOrderPriceType;
    row.SUMCOND = order.sumCond;
    row.COMPARECOND = order.compareCond;
    row.BASEPRICECOND = order.basePriceCond;
    row.HEDGETYPE = order.hedgeType;
    row.priceTick = order.priceTick;
    row.isStopLossProfit = order.isStopLossProfit;
    row.maxPrice = order.maxPrice;
    row.moveStopLossPrice = order.moveStopLossPrice;
    row.stopLossProfitOrderID = order.stopLossProfitOrderId.toString();
    return row;
}

LocalPriceCondOrderModel toModel(const LocalPriceCond &row)
{
    LocalPriceCondOrderModel order;
    order.id = row.id;
    order.orderId = row.ORDERID;
    order.condOrderState = LocalCondOrderState(row.CONDORDERSTATE);
    order.accountId = row.ACCOUNTID;
    order.accountName = row.ACCOUNTNAME;
    order.validType = row.VALIDTYPE;
    order.tradingDay = row.TRADINGDAY;
    order.instrumentId = row.INSTRUMENTID;
    order.direction = LOCTradeDirectionType(row.DIRECTION);
    order.offset = LOCTradeOffsetType(row.OFFSET);
    order.orderCount = row.ORDERCOUNT;
    order.creationTime = row.CREATIONTIME;
    order.isValid = row.ISVALID;
    order.orderPriceType = row.ORDERPRICETYPE;
    order.orderPrice = row.ORDERPRICE;
    order.condOrderPriceType = row.CONDORDERPRICETYPE;
    order.sumCond = row.SUMCOND;
    order.compareCond = row.COMPARECOND;
    order.basePriceCond = row.BASEPRICECOND;
    order.hedgeType = LOCTradeHedgeType(row.HEDGETYPE);
    order.priceTick = row.priceTick;
    order.isStopLossProfit = row.isStopLossProfit;
    order.maxPrice = row.maxPrice;
    order.moveStopLossPrice = row.moveStopLossPrice;
    // Empty or malformed text gives the null UUID.
    order.stopLossProfitOrderId = QUuid(row.stopLossProfitOrderID);
    return order;
}

LocalTimeCond toEntity(const LocalTimeCondOrderModel &order)
{
    LocalTimeCond row;
    row.id = order.id;
    row.ORDERID = order.orderId;
    row.CONDORDERSTATE = order.condOrderState;
    row.ACCOUNTID = order.accountId;
    row.ACCOUNTNAME = order.accountName;
    row.VALIDTYPE = order.validType;
    row.TRADINGDAY = order.tradingDay;
    row.INSTRUMENTID = order.instrumentId;
    row.DIRECTION = order.direction;
    row.OFFSET = order.offset;
    row.ORDERCOUNT = order.orderCount;
    row.CREATIONTIME = order.creationTime;
    row.ISVALID = order.isValid;
    row.ORDERPRICETYPE = order.orderPriceType;
    row.ORDERPRICE = order.orderPrice;
    row.TIME = order.time;
    row.HEDGETYPE = order.hedgeType;
    return row;
}

LocalTimeCondOrderModel toModel(const LocalTimeCond &row)
{
    LocalTimeCondOrderModel order;
    order.id = row.id;
    order.orderId = row.ORDERID;
    order.condOrderState = LocalCondOrderState(row.CONDORDERSTATE);
    order.accountId = row.ACCOUNTID;
    order.accountName = row.ACCOUNTNAME;
    order.validType = row.VALIDTYPE;
    order.tradingDay = row.TRADINGDAY;
    order.instrumentId = row.INSTRUMENTID;
    order.direction = LOCTradeDirectionType(row.DIRECTION);
    order.offset = LOCTradeOffsetType(row.OFFSET);
    order.orderCount = row.ORDERCOUNT;
    order.creationTime = row.CREATIONTIME;
    order.isValid = row.ISVALID;
    order.orderPriceType = row.ORDERPRICETYPE;
    order.orderPrice = row.ORDERPRICE;
    order.time = row.TIME;
    order.hedgeType = LOCTradeHedgeType(row.HEDGETYPE);
    return order;
}

} // namespace

LocalDBManager *LocalDBManager::instance()
{
    LocalDBManager *manager = g_localDBManager.load(std::memory_order_acquire);
    if (manager)
        return manager;
    QMutexLocker lock(&creationMutex());
    manager = g_localDBManager.load(std::memory_order_acquire);
    if (!manager) {
        manager = new LocalDBManager();
        g_localDBManager.store(manager, std::memory_order_release);
        // The connections are not the manager's: they end with their threads.
        ExitOrder::registerTeardown(ExitOrder::LocalDBManagerPlace,
                                    [] { delete g_localDBManager.exchange(nullptr); });
    }
    return manager;
}

void LocalDBManager::init()
{
    SqlDatabase &settings = SqlDatabase::instance();
    settings.setDriverName(QStringLiteral("QSQLITE"));
    // Resolved once, here, so that every thread's connection opens the same
    // file even if the working directory changes later.
    settings.setDatabaseName(QDir::current().absoluteFilePath(QLatin1String(kDatabaseFileName)));
    settings.setHostName(QStringLiteral("localhost"));
    settings.setUserName(QStringLiteral("root"));
    settings.setPassword(configValue(kDatabasePasswordKey, kDefaultDatabasePassword));
    settings.setFormatSqlQueryBeforeLogging(true);
    settings.setDisplayTimerDetails(true);

    // Failures here surface in the later operations, which log them.
    QSqlDatabase db = SqlDatabase::getDatabase();
    SqlDao::createTable<CustomBroker>(db);
    SqlDao::createTable<CustomAccount>(db);
    SqlDao::createTable<CustomInstrument>(db);
    SqlDao::createTable<LocalPriceCond>(db);
    SqlDao::createTable<LocalTimeCond>(db);
    SqlDao::createTable<LocalGridCond>(db);
    SqlDao::createTable<LocalAutoStopLoss>(db);
    SqlDao::createTable<UserPreference>(db);

    for (const char *migration : kMigrations)
        SqlDao::callQuery(QLatin1String(migration), db);
}

template <class T>
bool LocalDBManager::insertInTransaction(T &entity, bool logErrorText)
{
    QSqlDatabase db = SqlDatabase::getDatabase();
    if (!db.transaction()) {
        LOG(ERROR) << tr("无法开始事务，停止操作");
        return false;
    }
    QSqlError error = SqlDao::insert(entity, db);
    // A commit that fails (a busy file) leaves no row: report it as the
    // failed insert it is.
    if (!error.isValid() && !db.commit())
        error = db.lastError();
    if (error.isValid()) {
        if (logErrorText)
            LOG(ERROR) << tr("在插入过程中出现了错误%1").arg(error.text());
        else
            LOG(ERROR) << tr("在插入过程中出现了错误");
        db.rollback();
        return false;
    }
    return true;
}

template <class T>
bool LocalDBManager::updateEntity(const T &entity)
{
    if (SqlDao::update(entity, SqlDatabase::getDatabase()).isValid()) {
        LOG(ERROR) << tr("在更新过程中出现了错误");
        return false;
    }
    return true;
}

template <class T>
bool LocalDBManager::deleteEntity(const T &entity)
{
    if (SqlDao::deleteById(entity, SqlDatabase::getDatabase()).isValid()) {
        LOG(ERROR) << tr("在删除过程中出现了错误");
        return false;
    }
    return true;
}

template <class T>
bool LocalDBManager::query(const QString &sql, const QVariantList &values, QList<T> &result)
{
    if (SqlDao::executeQuery(sql, values, result, SqlDatabase::getDatabase()).isValid()) {
        LOG(ERROR) << tr("在查询过程中出现了错误");
        result.clear();
        return false;
    }
    return true;
}

bool LocalDBManager::insertCustomBroker(CustomBroker *broker)
{
    CustomBroker row = *broker;
    if (!insertInTransaction(row, false))
        return false;
    broker->id = row.id;
    return true;
}

QList<CustomBroker> LocalDBManager::getCustomBroker()
{
    QList<CustomBroker> rows;
    query(QStringLiteral("select * from CustomBroker"), {}, rows);
    return rows;
}

bool LocalDBManager::updateCustomBroker(const CustomBroker &broker)
{
    return updateEntity(broker);
}

bool LocalDBManager::deleteCustomBroker(const CustomBroker &broker)
{
    CustomBroker key;
    key.id = broker.id;
    return deleteEntity(key);
}

bool LocalDBManager::insertCustomAccount(CustomAccount *account)
{
    CustomAccount row = *account;
    row.account_password = encryptPassword(account->account_password, QString());
    if (!insertInTransaction(row, true))
        return false;
    account->id = row.id;
    return true;
}

QList<CustomAccount> LocalDBManager::getCustomAccount()
{
    QList<CustomAccount> rows;
    if (!query(QStringLiteral("select * from CustomAccount"), {}, rows))
        return rows;
    for (CustomAccount &row : rows) {
        QString password;
        if (decipherPassword(row.account_password, &password)) {
            row.account_password = password;
        } else {
            // Written by a version that stored passwords plain: store it
            // enciphered now. A failure is logged by the update; the next read
            // tries again.
            updateCustomAccount(row);
        }
    }
    return rows;
}

bool LocalDBManager::updateCustomAccount(const CustomAccount &account)
{
    CustomAccount row = account;
    row.account_password = encryptPassword(account.account_password, QString());
    return updateEntity(row);
}

bool LocalDBManager::deleteCustomAccount(const CustomAccount &account)
{
    CustomAccount key;
    key.id = account.id;
    return deleteEntity(key);
}

bool LocalDBManager::insertCustomInstrument(const CustomInstrument &instrument)
{
    CustomInstrument row = instrument;
    if (SqlDao::insert(row, SqlDatabase::getDatabase()).isValid()) {
        LOG(ERROR) << tr("在更新过程中出现了错误");
        return false;
    }
    return true;
}

QList<CustomInstrument> LocalDBManager::getCustomInstrument()
{
    QList<CustomInstrument> rows;
    query(QStringLiteral("select * from CustomInstrument"), {}, rows);
    return rows;
}

bool LocalDBManager::deleteCustomInstrument(const QString &instrumentId)
{
    CustomInstrument key;
    key.instrumentid = instrumentId;
    return deleteEntity(key);
}

bool LocalDBManager::insertUserPreference(UserPreference *preference)
{
    UserPreference row = *preference;
    if (!insertInTransaction(row, false))
        return false;
    preference->id = row.id;
    return true;
}

QList<UserPreference> LocalDBManager::getUserPreference(int code1, int code2)
{
    // Rows are told apart by code1 alone.
    Q_UNUSED(code2)
    QList<UserPreference> rows;
    query(QStringLiteral("select * from UserPreference  where  code1 = ? "), {code1}, rows);
    return rows;
}

bool LocalDBManager::updateUserPreference(const UserPreference &preference)
{
    return updateEntity(preference);
}

bool LocalDBManager::insertLocalPriceCond(LocalPriceCondOrderModel *order)
{
    LocalPriceCond row = toEntity(*order);
    if (!insertInTransaction(row, false))
        return false;
    order->id = row.id;
    return true;
}

QList<LocalPriceCondOrderModel> LocalDBManager::getLocalPriceCond()
{
    QList<LocalPriceCond> rows;
    query(QStringLiteral("select * from LocalPriceCond where (CONDORDERSTATE = 0 or CONDORDERSTATE = 3) "
                         "and ISVALID = 1"),
          {}, rows);
    QList<LocalPriceCondOrderModel> orders;
    orders.reserve(rows.size());
    for (const LocalPriceCond &row : rows)
        orders.append(toModel(row));
    return orders;
}

bool LocalDBManager::updateLocalPriceCond(const LocalPriceCondOrderModel &order)
{
    return updateEntity(toEntity(order));
}

bool LocalDBManager::insertLocalTimeCond(LocalTimeCondOrderModel *order)
{
    LocalTimeCond row = toEntity(*order);
    if (!insertInTransaction(row, false))
        return false;
    order->id = row.id;
    return true;
}

QList<LocalTimeCondOrderModel> LocalDBManager::getLocalTimeCond()
{
    QList<LocalTimeCond> rows;
    query(QStringLiteral("select * from LocalTimeCond where CONDORDERSTATE = 0 and ISVALID = 1"), {}, rows);
    QList<LocalTimeCondOrderModel> orders;
    orders.reserve(rows.size());
    for (const LocalTimeCond &row : rows)
        orders.append(toModel(row));
    return orders;
}

bool LocalDBManager::updateLocalTimeCond(const LocalTimeCondOrderModel &order)
{
    return updateEntity(toEntity(order));
}

bool LocalDBManager::insertLocalGridCond(LocalGridCond *grid)
{
    LocalGridCond row = *grid;
    if (!insertInTransaction(row, false))
        return false;
    grid->id = row.id;
    return true;
}

QList<LocalGridCond> LocalDBManager::getLocalGridCond()
{
    QList<LocalGridCond> rows;
    query(QStringLiteral("select * from LocalGridCond"), {}, rows);
    return rows;
}

bool LocalDBManager::updateLocalGridCond(const LocalGridCond &grid)
{
    return updateEntity(grid);
}

bool LocalDBManager::deleteLocalGridCond(const LocalGridCond &grid)
{
    LocalGridCond key;
    key.id = grid.id;
    return deleteEntity(key);
}

LocalAutoStopLoss LocalDBManager::getLocalAutoStopLoss()
{
    QList<LocalAutoStopLoss> rows;
    if (!query(QStringLiteral("select * from LocalAutoStopLoss where id = 1"), {}, rows))
        return LocalAutoStopLoss();
    if (rows.isEmpty()) {
        // On an empty table the new row gets id 1, the id every update writes.
        insertLocalAutoStopLoss();
        return LocalAutoStopLoss();
    }
    return rows.first();
}

bool LocalDBManager::updateLocalAutoStopLoss(const LocalAutoStopLoss &settings)
{
    LocalAutoStopLoss row = settings;
    row.id = 1;
    return updateEntity(row);
}

bool LocalDBManager::insertLocalAutoStopLoss()
{
    LocalAutoStopLoss row;
    return insertInTransaction(row, false);
}

QString LocalDBManager::encryptPassword(QString password, QString passPhrase)
{
    if (passPhrase.isEmpty())
        passPhrase = LocalDBManager::passPhrase();
    QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeEcb, QAESEncryption::PadZero);
    const QByteArray cipher = aes.encrypt(password.toUtf8(), passwordKey(passPhrase), QByteArray());
    return QString::fromLatin1(cipher.toBase64());
}

// A stored value counts as enciphered only when it is canonical base64 of
// whole cipher blocks whose plain text carries valid zero padding and is
// UTF-8; anything else is a password an older version stored plain. The
// empty text is the enciphered form of the empty password.
bool LocalDBManager::decipherPassword(const QString &stored, QString *password)
{
    password->clear();
    if (stored.isEmpty())
        return true;
    for (const QChar c : stored) {
        if (c.unicode() > 0x7f)
            return false;
    }
    const QByteArray text = stored.toLatin1();
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % kCipherBlockSize != 0
        || decoded.decoded.toBase64() != text)
        return false;

    QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeEcb, QAESEncryption::PadZero);
    const QByteArray plain = aes.decrypt(decoded.decoded, passwordKey(passPhrase()), QByteArray());
    int end = plain.indexOf('\0');
    if (end < 0)
        end = plain.size();
    if (end == 0 || plain.size() - end >= kCipherBlockSize)
        return false;
    for (int i = end; i < plain.size(); ++i) {
        if (plain.at(i) != '\0')
            return false;
    }
    QTextCodec::ConverterState state;
    const QString result = QTextCodec::codecForName("UTF-8")->toUnicode(plain.constData(), end, &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return false;
    *password = result;
    return true;
}

QString LocalDBManager::passPhrase()
{
    static const QString phrase = configValue(kPassPhraseKey, kDefaultPassPhrase);
    return phrase;
}
