/*
 * Maps typed records to rows of one SQLite file and back, and turns each failed statement into a
 * log line and a refusal noted for the caller. Writes of user records first ask the schema tracker
 * whether the table is current and then run, most inserts and the list updates inside a
 * transaction; the database's own name is stored outside that path. Price and time conditional
 * orders pass through a pair of converters between model and row, while the other records are
 * stored in the form callers hold. Account secrets are enciphered on the way in and deciphered on
 * the way out, and readable values in an older form are written back in the current one during the
 * read. init has to run before the rest, since it supplies the settings the connections are opened
 * with.
 */
#include "db/LocalDBManager.h"

#include "db/DatabaseIdentity.h"
#include "db/LocalPriceCond.h"
#include "db/LocalTimeCond.h"
#include "util/DataDirectory.h"
#include "util/DataFolderFile.h"
#include "db/SqlDao.h"
#include "db/SqlDatabase.h"
#include "db/StoreRefusal.h"
#include "util/QAESEncryption.h"
#include "util/SecretCipher.h"
#include "util/SingletonHolder.h"

#include <easylogging++.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTextCodec>
#include <QUuid>

#include <utility>

namespace {

const char *const kDatabaseFileName = "client.sqlite";

// Built-in defaults of the two secrets; DefaultConfig.ini may override them.
// Files written under the defaults stay readable as long as the setting is
// absent.
const char *const kDefaultDatabasePassword = "qwmvtrhplkzxcbnsgfdyueoiajmkrp";
const char *const kDefaultPassPhrase = "pvkrmzqtwlxhbn";
const char *const kDatabasePasswordKey = "Database/Password";
const char *const kPassPhraseKey = "Database/PassPhrase";
// The per-user key of the stored account passwords, in the user's
// configuration folder: the database file alone does not give them away.
const char *const kPasswordKeyFileName = "/FuturesVorbek.accounts.key";

// AES works on blocks of 16 bytes. The legacy password check relies on this twice: a cipher text
// is a whole number of blocks, and zero padding is at most 15 bytes long.
constexpr int kCipherBlockSize = 16;

// The file is opened and read again on each call, so a caller that needs a stable value has to
// keep it, as passPhrase() does.
QString configValue(const char *key, const char *fallback)
{
    QSettings settings(DataFolderFile::pathToOpen(DataDirectory::filePath(QStringLiteral("DefaultConfig.ini"))),
                       QSettings::IniFormat);
    // Qt 5 reads INI files as Latin-1 unless told otherwise, which would garble a setting holding
    // other characters.
    settings.setIniCodec("UTF-8");
    const QString value = settings.value(QLatin1String(key)).toString();
    // A key that is present but empty counts as absent, so a setting cannot be blanked out through
    // the file.
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

// MD5 turns a pass phrase of any length into 16 bytes, the key size of AES-128. The digest is part
// of the legacy stored form: with another one, passwords saved in that form could no longer be
// read.
QByteArray passwordKey(const QString &passPhrase)
{
    return QCryptographicHash::hash(passPhrase.toUtf8(), QCryptographicHash::Md5);
}

// The conversions below pair each column of a conditional-order table with
// the record field it stores, once for both directions: StoreField copies a
// field into its column, LoadField a column back into its field.
struct StoreField
{
    template <class Column, class Field>
    void operator()(Column &column, const Field &field) const
    {
        column = field;
    }

    // QUuid has no implicit conversion to QString, so the template above cannot store it. As a
    // non-template with an exact match, this overload is chosen for a UUID field paired with a
    // text column.
    void operator()(QString &column, const QUuid &field) const { column = field.toString(); }
};

struct LoadField
{
    // Empty or malformed UUID text gives the null UUID.
    template <class Column, class Field>
    void operator()(const Column &column, Field &field) const
    {
        // The explicit conversion also covers pairs that plain assignment refuses, such as a QUuid
        // built from text. It does no range check: a number in the column is taken as it stands.
        field = Field(column);
    }
};

// The columns LocalPriceCond and LocalTimeCond have in common.
template <class Row, class Order, class Copy>
void copySharedColumns(Row &row, Order &order, Copy copy)
{
    // The column always comes first and the field second, whichever way data flows. The side being
    // read is deduced as const, so passing the wrong copier fails to compile. A new column shared
    // by both tables needs one line here; without it the value is neither stored nor loaded.
    copy(row.id, order.id);
    copy(row.ORDERID, order.orderId);
    copy(row.CONDORDERSTATE, order.condOrderState);
    copy(row.ACCOUNTID, order.accountId);
    copy(row.ACCOUNTNAME, order.accountName);
    copy(row.VALIDTYPE, order.validType);
    copy(row.TRADINGDAY, order.tradingDay);
    copy(row.INSTRUMENTID, order.instrumentId);
    copy(row.DIRECTION, order.direction);
    copy(row.OFFSET, order.offset);
    copy(row.ORDERCOUNT, order.orderCount);
    copy(row.CREATIONTIME, order.creationTime);
    copy(row.ISVALID, order.isValid);
    copy(row.ORDERPRICETYPE, order.orderPriceType);
    copy(row.ORDERPRICE, order.orderPrice);
    copy(row.HEDGETYPE, order.hedgeType);
    copy(row.firingRef, order.firingRef);
    copy(row.firingDay, order.firingDay);
}

// hitCount and needCancelOrder have no column: they start at 0 on every read.
template <class Row, class Order, class Copy>
void copyPriceCondColumns(Row &row, Order &order, Copy copy)
{
    copySharedColumns(row, order, copy);
    copy(row.CONDORDERPRICETYPE, order.condOrderPriceType);
    copy(row.SUMCOND, order.sumCond);
    copy(row.COMPARECOND, order.compareCond);
    copy(row.BASEPRICECOND, order.basePriceCond);
    copy(row.priceTick, order.priceTick);
    copy(row.isStopLossProfit, order.isStopLossProfit);
    copy(row.maxPrice, order.maxPrice);
    copy(row.moveStopLossPrice, order.moveStopLossPrice);
    copy(row.stopLossProfitOrderID, order.stopLossProfitOrderId);
}

template <class Row, class Order, class Copy>
void copyTimeCondColumns(Row &row, Order &order, Copy copy)
{
    copySharedColumns(row, order, copy);
    copy(row.TIME, order.time);
    copy(row.memo, order.memo);
}

// The overloads of toEntity and toModel tie each model type to its row type. The generic helpers
// below find the right table through them, so a further kind of order needs its own pair.
LocalPriceCond toEntity(const LocalPriceCondOrderModel &order)
{
    LocalPriceCond row;
    copyPriceCondColumns(row, order, StoreField());
    return row;
}

LocalPriceCondOrderModel toModel(const LocalPriceCond &row)
{
    LocalPriceCondOrderModel order;
    copyPriceCondColumns(row, order, LoadField());
    return order;
}

LocalTimeCond toEntity(const LocalTimeCondOrderModel &order)
{
    LocalTimeCond row;
    copyTimeCondColumns(row, order, StoreField());
    return row;
}

LocalTimeCondOrderModel toModel(const LocalTimeCond &row)
{
    LocalTimeCondOrderModel order;
    copyTimeCondColumns(row, order, LoadField());
    return order;
}

// Model has to be named by the caller, while Row follows from the argument. A failed select
// arrives here as an empty list, so the difference between failed and empty travels in the ok flag
// alone.
template <class Model, class Row>
QList<Model> toModels(const QList<Row> &rows)
{
    QList<Model> models;
    models.reserve(rows.size());
    for (const Row &row : rows)
        models.append(toModel(row));
    return models;
}

} // namespace

LocalDBManager *LocalDBManager::instance()
{
    // The connections are not the manager's: they end with their threads.
    return SingletonHolder<LocalDBManager>::get(ExitOrder::LocalDBManagerPlace);
}

void LocalDBManager::init()
{
    // These settings have to be in place before getDatabase() is called below, because the
    // connection is opened from them.
    SqlDatabase &settings = SqlDatabase::instance();
    settings.setDriverName(QStringLiteral("QSQLITE"));
    // Beside the configuration, whatever the working directory: every thread's
    // connection opens the same file.
    settings.setDatabaseName(DataDirectory::filePath(QLatin1String(kDatabaseFileName)));
    // SQLite has no server to reach, so host and user do not decide which database is opened; the
    // file name does.
    settings.setHostName(QStringLiteral("localhost"));
    settings.setUserName(QStringLiteral("root"));
    settings.setPassword(configValue(kDatabasePasswordKey, kDefaultDatabasePassword));
    settings.setFormatSqlQueryBeforeLogging(true);
    settings.setDisplayTimerDetails(true);

    // What was recorded about the tables may stem from an earlier init with other settings.
    // Dropping it first makes the update judge the file that is set now.
    m_schema.forget();
    m_schema.update(SqlDatabase::getDatabase());
}

bool LocalDBManager::schemaCurrent()
{
    return m_schema.allCurrent();
}

void LocalDBManager::updateSchemaUntilCurrent(StoredReadRetry::Setup retry)
{
    if (m_schema.allCurrent())
        return;
    // The connection is fetched inside the lambda, not captured, because a Qt database connection
    // may only be used on the thread that created it and the tries run on the context's thread.
    // Capturing this is sound as long as the manager owns the retry object. Assigning here also
    // destroys a retry object left from an earlier call.
    m_schemaRetry = std::make_unique<StoredReadRetry>(std::move(retry), [this] {
        return m_schema.update(SqlDatabase::getDatabase());
    });
    // An earlier attempt has already left tables behind, so the retry starts from a reported
    // failure and not from a fresh first try.
    m_schemaRetry->failed();
}

// The write helpers call this before they begin a transaction or run a statement, so a refused
// write leaves nothing open on the thread's connection. The refusal is already logged here;
// callers just return false.
bool LocalDBManager::writable(const QString &table, const QString &failureText)
{
    QString why;
    QSqlError error;
    if (m_schema.current(table, SqlDatabase::getDatabase(), &why, &error))
        return true;
    LOG(ERROR) << tr("%1：表%2，%3").arg(failureText, table, why);
    StoreRefusal::noteRefused(error);
    return false;
}

QString LocalDBManager::failureLine(const QString &failureText, const QString &table, const QSqlError &error)
{
    // SQLite's own words ("database is locked"); a connection that could not
    // open has only the driver's.
    const QString words = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    // The three-argument arg() fills all places in one pass. Chained single calls would also
    // replace a %2 or %3 that happened to occur inside an inserted text.
    return tr("%1：表%2，%3").arg(failureText, table, words);
}

// An error object that is not valid means success. Logging and noting the refusal both happen
// here, so a caller that logged again would report one failure twice.
bool LocalDBManager::succeeded(const QSqlError &error, const QString &failureText, const QString &table)
{
    if (!error.isValid())
        return true;
    LOG(ERROR) << failureLine(failureText, table, error);
    StoreRefusal::noteRefused(error);
    return false;
}

// There are three outcomes to tell apart: no value means the transaction never began and that is
// already logged; a valid error means nothing was stored and the caller still has to report it; an
// invalid error means committed. SQLite does not nest BEGIN, so the statements passed in must not
// start a transaction themselves.
std::optional<QSqlError> LocalDBManager::inTransaction(const QString &table,
                                                       const std::function<QSqlError(QSqlDatabase)> &statements)
{
    QSqlDatabase db = SqlDatabase::getDatabase();
    if (!db.transaction()) {
        LOG(ERROR) << failureLine(tr("无法开始事务，停止操作"), table, db.lastError());
        StoreRefusal::noteRefused(db.lastError());
        return std::nullopt;
    }
    QSqlError error = statements(db);
    // A commit that fails (a busy file) stores nothing: it is the failure of
    // the statements.
    if (!error.isValid() && !db.commit())
        error = db.lastError();
    // SQLite can leave the transaction open when a commit fails because the file is busy. The
    // thread goes on using this connection, so without the rollback its next BEGIN would fail. The
    // error was copied beforehand, since the rollback may change lastError().
    if (error.isValid())
        db.rollback();
    return error;
}

// The row is taken by value because the insert writes the new id into it. The caller's object
// stays untouched until the commit has succeeded, so a rolled-back insert never leaves it with an
// id that is not in the table.
template <class T>
bool LocalDBManager::insertInTransaction(T row, int *assignedId)
{
    const QString table = T::mapping().tableName();
    if (!writable(table, tr("在插入过程中出现了错误")))
        return false;
    const std::optional<QSqlError> error =
        inTransaction(table, [&row](QSqlDatabase db) { return SqlDao::insert(row, db); });
    // When no transaction began, the short circuit skips succeeded(), as inTransaction has logged
    // that case already.
    if (!error || !succeeded(*error, tr("在插入过程中出现了错误"), table))
        return false;
    if (assignedId)
        *assignedId = row.id;
    return true;
}

// A single statement is atomic in SQLite by itself, so no explicit transaction is opened here,
// unlike for a list of rows.
template <class T>
bool LocalDBManager::updateEntity(const T &entity, const QStringList &kept)
{
    if (!writable(T::mapping().tableName(), tr("在更新过程中出现了错误")))
        return false;
    return succeeded(SqlDao::update(entity, SqlDatabase::getDatabase(), kept), tr("在更新过程中出现了错误"),
                     T::mapping().tableName());
}

template <class Model>
bool LocalDBManager::updateAllInTransaction(const QList<Model> &models)
{
    using Row = decltype(toEntity(models.first()));
    // Row is derived with decltype, which names a type without evaluating first(), so an empty
    // list does no harm there. The conversion is finished before the transaction begins, which
    // keeps the time the file may be locked short.
    QList<Row> rows;
    rows.reserve(models.size());
    for (const Model &model : models)
        rows.append(toEntity(model));
    const QString table = Row::mapping().tableName();
    if (!writable(table, tr("在更新过程中出现了错误")))
        return false;
    const std::optional<QSqlError> error =
        inTransaction(table, [&rows](QSqlDatabase db) { return SqlDao::updateAll(rows, db); });
    return error && succeeded(*error, tr("在更新过程中出现了错误"), table);
}

// Only the entity's key is read.
template <class T>
bool LocalDBManager::deleteEntity(const T &entity)
{
    if (!writable(T::mapping().tableName(), tr("在删除过程中出现了错误")))
        return false;
    return succeeded(SqlDao::deleteById(entity, SqlDatabase::getDatabase()), tr("在删除过程中出现了错误"),
                     T::mapping().tableName());
}

// Reads do not ask writable(), so a table whose schema is not current can still be queried; if a
// column is missing, the outcome is up to the statement.
template <class T>
QList<T> LocalDBManager::select(const QString &sql, const QVariantList &values, bool *ok)
{
    QList<T> rows;
    const bool selected = succeeded(SqlDao::executeQuery(sql, values, rows, SqlDatabase::getDatabase()),
                                    tr("在查询过程中出现了错误"), T::mapping().tableName());
    // A query can fail after some rows were fetched. They are dropped so that a caller never takes
    // part of a table for all of it.
    if (!selected)
        rows.clear();
    if (ok)
        *ok = selected;
    return rows;
}

// A failed select also sets *found to false, so the return value has to be checked before *found
// is believed. *model keeps its former content unless a row was found.
template <class Row, class Model>
bool LocalDBManager::selectById(const QString &sql, int id, Model *model, bool *found)
{
    bool ok = false;
    const QList<Row> rows = select<Row>(sql, {id}, &ok);
    *found = !rows.isEmpty();
    if (*found)
        *model = toModel(rows.first());
    return ok;
}

bool LocalDBManager::insertCustomBroker(CustomBroker *broker)
{
    return insertInTransaction(*broker, &broker->id);
}

QList<CustomBroker> LocalDBManager::getCustomBroker(bool *ok)
{
    return select<CustomBroker>(QStringLiteral("select * from CustomBroker"), {}, ok);
}

bool LocalDBManager::updateCustomBroker(const CustomBroker &broker)
{
    return updateEntity(broker);
}

bool LocalDBManager::deleteCustomBroker(const CustomBroker &broker)
{
    return deleteEntity(broker);
}

bool LocalDBManager::insertCustomAccount(CustomAccount *account)
{
    // The cipher text goes into a copy; the caller's account keeps its plain text and receives
    // just the new id.
    CustomAccount row = *account;
    bool ok = false;
    row.account_password = encryptPassword(account->account_password, &ok);
    bool authOk = false;
    row.auth_code = encryptPassword(account->auth_code, &authOk);
    // Both secrets are checked before anything is written, so an account is never stored with one
    // of them missing. An empty secret counts as enciphered and does not block the insert.
    if (!ok || !authOk) {
        LOG(ERROR) << QStringLiteral("账户密码无法加密，账户未保存");
        return false;
    }
    return insertInTransaction(std::move(row), &account->id);
}

// *ok is settled by the select alone. A row that cannot be stored again in the current form is
// still returned readable and does not turn the read into a failure.
QList<CustomAccount> LocalDBManager::getCustomAccount(bool *ok)
{
    QList<CustomAccount> rows = select<CustomAccount>(QStringLiteral("select * from CustomAccount"), {}, ok);
    for (CustomAccount &row : rows) {
        bool clearAuthCode = false;
        bool outdatedAuthCode = false;
        readAuthCode(row, &clearAuthCode, &outdatedAuthCode);
        QString password;
        bool legacy = false;
        if (!decipherPassword(row.account_password, &password, &legacy)) {
            // Never taken as a password: the user enters it again.
            LOG(ERROR) << QStringLiteral("账户(编号%1)保存的密码无法解密，需要重新输入密码").arg(row.id);
            // The empty password together with the flag is what makes updateCustomAccount leave
            // the stored column alone. That matters even in this loop: if the same row has a
            // clear-text code, it is written back below for the code's sake, and the unreadable
            // password survives. legacy is reset because decipherPassword sets it for an old form
            // even when deciphering fails.
            row.account_password.clear();
            row.password_unreadable = true;
            legacy = false;
        } else {
            row.account_password = password;
        }
        // At this point the row holds plain text, which updateCustomAccount enciphers in the
        // current form. A row with nothing outdated is not written at all.
        if (!legacy && !clearAuthCode && !outdatedAuthCode)
            continue;
        // A failure is logged by the update; the next read tries again.
        if (!updateCustomAccount(row))
            continue;
        if (legacy)
            LOG(INFO) << QStringLiteral("账户(编号%1)的密码已改为新的加密方式保存").arg(row.id);
        if (clearAuthCode)
            LOG(INFO) << QStringLiteral("账户(编号%1)的认证码已改为加密保存").arg(row.id);
        if (outdatedAuthCode)
            LOG(INFO) << QStringLiteral("账户(编号%1)的认证码已改为新的加密方式保存").arg(row.id);
    }
    return rows;
}

void LocalDBManager::readAuthCode(CustomAccount &row, bool *clear, bool *outdated)
{
    *clear = false;
    *outdated = false;
    if (row.auth_code.isEmpty())
        return;
    // An enciphered code whose prefix was damaged in the file is no clear
    // text: enciphering it as one would put a value no key reads over the
    // only copy. It reads as not stored and stays as it is, so a repaired
    // prefix reads it again.
    if (SecretCipher::looksDamaged(row.auth_code)) {
        LOG(ERROR) << QStringLiteral("账户(编号%1)保存的认证码像是前缀已损坏的加密值，不当作明文，需要重新输入认证码，原值保留")
                          .arg(row.id);
        row.auth_code.clear();
        return;
    }
    // An older file holds the code in clear text.
    if (!SecretCipher::isEnciphered(row.auth_code)) {
        *clear = true;
        // The text is already the plain code, so it stays in the row as it is; the flag alone
        // causes it to be stored enciphered.
        return;
    }
    QString code;
    if (!passwordCipher()->decipher(row.auth_code, &code)) {
        LOG(ERROR) << QStringLiteral("账户(编号%1)保存的认证码无法解密，需要重新输入认证码").arg(row.id);
        // *outdated stays false here, so a code that cannot be read does not by itself trigger a
        // write of the row.
        code.clear();
    } else {
        *outdated = !SecretCipher::isCurrentForm(row.auth_code);
    }
    row.auth_code = code;
}

bool LocalDBManager::updateCustomAccount(const CustomAccount &account)
{
    CustomAccount row = account;
    // A stored secret that no key reads now stays through a save that brings
    // none, so that a later key or a repaired prefix still recovers it: its
    // column is left out of the statement. Written back as it was read, a
    // damaged byte of no UTF-8 character would come back as U+FFFD.
    QStringList kept;
    // Both conditions are needed: a password newly typed in replaces the unreadable one even if
    // the flag is still set, and an empty password without the flag really clears the column.
    if (account.password_unreadable && account.account_password.isEmpty())
        kept << QStringLiteral("account_password");
    // Accounts have no unreadable flag for the code, so an empty one may mean cleared by the user
    // or lost in reading. Only the stored value can tell which.
    if (account.auth_code.isEmpty()) {
        bool found = false;
        // The raw row is wanted here, still enciphered. Going through getCustomAccount would
        // decipher it and could call back into this method.
        const QList<CustomAccount> stored = select<CustomAccount>(
            QStringLiteral("select * from CustomAccount where id = ?"), {account.id}, &found);
        // Without the stored value it is unknown whether an empty code would overwrite something
        // recoverable, so nothing is written. select has logged the failure.
        if (!found)
            return false;
        // If the row is gone, the text is empty, which matches neither test below, and nothing is
        // kept. A stored code that deciphers is not kept either: saving an empty one over it
        // clears it.
        const QString before = stored.isEmpty() ? QString() : stored.first().auth_code;
        QString unused;
        if (SecretCipher::looksDamaged(before)
            || (SecretCipher::isEnciphered(before) && !passwordCipher()->decipher(before, &unused)))
            kept << QStringLiteral("auth_code");
    }
    // Both flags start as true because a secret that is kept or empty is not enciphered and must
    // not count as a failure.
    bool ok = true;
    if (!kept.contains(QStringLiteral("account_password")))
        row.account_password = encryptPassword(account.account_password, &ok);
    bool authOk = true;
    if (!account.auth_code.isEmpty())
        row.auth_code = encryptPassword(account.auth_code, &authOk);
    if (!ok || !authOk) {
        LOG(ERROR) << QStringLiteral("账户密码无法加密，账户未更新");
        return false;
    }
    return updateEntity(row, kept);
}

bool LocalDBManager::deleteCustomAccount(const CustomAccount &account)
{
    return deleteEntity(account);
}

// The one insert without a transaction; its failure (most often an
// instrument already on the list) is logged with the update text.
bool LocalDBManager::insertCustomInstrument(const CustomInstrument &instrument)
{
    // The argument is const, while the insert works on a row it may change.
    CustomInstrument row = instrument;
    if (!writable(CustomInstrument::mapping().tableName(), tr("在更新过程中出现了错误")))
        return false;
    return succeeded(SqlDao::insert(row, SqlDatabase::getDatabase()), tr("在更新过程中出现了错误"),
                     CustomInstrument::mapping().tableName());
}

QList<CustomInstrument> LocalDBManager::getCustomInstrument(bool *ok)
{
    return select<CustomInstrument>(QStringLiteral("select * from CustomInstrument"), {}, ok);
}

bool LocalDBManager::deleteCustomInstrument(const QString &instrumentId)
{
    // The table is keyed by the instrument id, so the other fields can stay at their defaults.
    CustomInstrument key;
    key.instrumentid = instrumentId;
    return deleteEntity(key);
}

bool LocalDBManager::insertUserPreference(UserPreference *preference)
{
    return insertInTransaction(*preference, &preference->id);
}

QList<UserPreference> LocalDBManager::getUserPreference(int code1, int code2, bool *ok)
{
    // Rows are told apart by code1 alone.
    Q_UNUSED(code2)
    return select<UserPreference>(QStringLiteral("select * from UserPreference  where  code1 = ? "), {code1}, ok);
}

bool LocalDBManager::updateUserPreference(const UserPreference &preference)
{
    return updateEntity(preference);
}

bool LocalDBManager::insertLocalPriceCond(LocalPriceCondOrderModel *order)
{
    return insertInTransaction(toEntity(*order), &order->id);
}

QList<LocalPriceCondOrderModel> LocalDBManager::getLocalPriceCond(bool *ok)
{
    return toModels<LocalPriceCondOrderModel>(select<LocalPriceCond>(
        QStringLiteral("select * from LocalPriceCond where (CONDORDERSTATE = 0 or CONDORDERSTATE = 3) "
                       "and ISVALID = 1"),
        {}, ok));
}

QList<LocalPriceCondOrderModel> LocalDBManager::getFiringLocalPriceCond(bool *ok)
{
    return toModels<LocalPriceCondOrderModel>(select<LocalPriceCond>(
        QStringLiteral("select * from LocalPriceCond where firingRef <> 0 and ISVALID = 1"), {}, ok));
}

bool LocalDBManager::getLocalPriceCondById(int id, LocalPriceCondOrderModel *order, bool *found)
{
    return selectById<LocalPriceCond>(QStringLiteral("select * from LocalPriceCond where id = ?"), id, order, found);
}

// The whole row is written, every column but the key. Callers should change a model they have
// read: one built with just an id would store its default values over the rest.
bool LocalDBManager::updateLocalPriceCond(const LocalPriceCondOrderModel &order)
{
    return updateEntity(toEntity(order));
}

bool LocalDBManager::updateLocalPriceConds(const QList<LocalPriceCondOrderModel> &orders)
{
    return updateAllInTransaction(orders);
}

bool LocalDBManager::databaseIdentity(QString *identity)
{
    // Cleared first, so that a failed read does not leave an older name in the caller's string.
    identity->clear();
    bool ok = false;
    // Listed as a row of its own form: a file of an older version has no
    // such table yet, which is no failed read.
    const bool made = !select<DatabaseIdentity>(QStringLiteral("select 1 as id, name as identity from sqlite_master "
                                                               "where type = 'table' and name = 'DatabaseIdentity'"),
                                                {}, &ok)
                           .isEmpty();
    // Two cases return here: a failed look-up gives false, and a missing table gives true with an
    // empty name.
    if (!ok || !made)
        return ok;
    const QList<DatabaseIdentity> rows =
        select<DatabaseIdentity>(QStringLiteral("select * from DatabaseIdentity where id = 1"), {}, &ok);
    // Text that isName does not accept is reported like a missing name, which is what lets
    // nameDatabase replace such a row.
    if (ok && !rows.isEmpty() && DatabaseIdentity::isName(rows.first().identity))
        *identity = rows.first().identity;
    return ok;
}

bool LocalDBManager::nameDatabase(QString *identity)
{
    // The engines name the database from their own threads: one names it,
    // the other reads that name.
    static std::mutex naming;
    // The lock spans the look-up, the write and the reading back. If it were released after the
    // look-up, two threads could both find no name and each store its own. It orders threads of
    // this process only.
    std::lock_guard<std::mutex> lock(naming);
    if (!databaseIdentity(identity))
        return false;
    if (!identity->isEmpty())
        return true;
    QSqlDatabase db = SqlDatabase::getDatabase();
    DatabaseIdentity row;
    // databaseIdentity reads the row with id 1, so the new name has to go there. The three
    // statements below run in order and stop at the first error; the row deleted before the insert
    // held no usable name, so a failing insert loses nothing.
    row.id = 1;
    row.identity = DatabaseIdentity::made();
    // A row that names nothing goes; refused (a full disk, the file held),
    // the database stays without a name.
    const bool stored = !SqlDao::createTable<DatabaseIdentity>(db).isValid()
                        && !SqlDao::deleteById(row, db).isValid() && !SqlDao::insert(row, db).isValid();
    if (!stored)
        LOG(ERROR) << tr("未能写入本地数据库的标识：本次运行中条件单触发记录文件不写明所属的本地数据库");
    // Reading back returns what the file really holds and not the name just made. After a refused
    // write the result is therefore true with an empty name, provided the read itself works.
    return databaseIdentity(identity);
}

bool LocalDBManager::insertLocalTimeCond(LocalTimeCondOrderModel *order)
{
    return insertInTransaction(toEntity(*order), &order->id);
}

QList<LocalTimeCondOrderModel> LocalDBManager::getLocalTimeCond(bool *ok)
{
    return toModels<LocalTimeCondOrderModel>(select<LocalTimeCond>(
        QStringLiteral("select * from LocalTimeCond where (CONDORDERSTATE = 0 or CONDORDERSTATE = 3) and ISVALID = 1"),
        {}, ok));
}

// The state is left out of the condition on purpose of the result: an order that is neither
// waiting nor paused still appears as long as its firing reference is set.
QList<LocalTimeCondOrderModel> LocalDBManager::getFiringLocalTimeCond(bool *ok)
{
    return toModels<LocalTimeCondOrderModel>(select<LocalTimeCond>(
        QStringLiteral("select * from LocalTimeCond where firingRef <> 0 and ISVALID = 1"), {}, ok));
}

bool LocalDBManager::getLocalTimeCondById(int id, LocalTimeCondOrderModel *order, bool *found)
{
    return selectById<LocalTimeCond>(QStringLiteral("select * from LocalTimeCond where id = ?"), id, order, found);
}

bool LocalDBManager::updateLocalTimeCond(const LocalTimeCondOrderModel &order)
{
    return updateEntity(toEntity(order));
}

bool LocalDBManager::updateLocalTimeConds(const QList<LocalTimeCondOrderModel> &orders)
{
    return updateAllInTransaction(orders);
}

bool LocalDBManager::insertLocalGridCond(LocalGridCond *grid)
{
    return insertInTransaction(*grid, &grid->id);
}

// Unlike the price and time conditions, no state or validity filter applies: all rows come back,
// and grid rows leave the table through deleteLocalGridCond.
QList<LocalGridCond> LocalDBManager::getLocalGridCond(bool *ok)
{
    return select<LocalGridCond>(QStringLiteral("select * from LocalGridCond"), {}, ok);
}

bool LocalDBManager::updateLocalGridCond(const LocalGridCond &grid)
{
    return updateEntity(grid);
}

bool LocalDBManager::deleteLocalGridCond(const LocalGridCond &grid)
{
    return deleteEntity(grid);
}

LocalAutoStopLoss LocalDBManager::getLocalAutoStopLoss(bool *ok)
{
    bool read = false;
    const QList<LocalAutoStopLoss> rows =
        select<LocalAutoStopLoss>(QStringLiteral("select * from LocalAutoStopLoss where id = 1"), {}, &read);
    // Set before the insert below, so *ok speaks of the read alone. If the insert fails, the
    // defaults are still returned and the next call finds the table empty and tries again.
    if (ok)
        *ok = read;
    if (!read)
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
    // The caller may hold the default entity that was returned when the row had just been created,
    // so its id is not relied on.
    row.id = 1;
    return updateEntity(row);
}

bool LocalDBManager::insertLocalAutoStopLoss()
{
    return insertInTransaction(LocalAutoStopLoss(), nullptr);
}

void LocalDBManager::setPasswordKeyFile(const QString &keyFile)
{
    std::lock_guard<std::mutex> lock(m_cipherMutex);
    // Threads still working with the former cipher hold their own shared pointer, so it stays
    // alive until they are done; later calls get the new one.
    m_passwordCipher = std::make_shared<SecretCipher>(keyFile);
}

std::shared_ptr<SecretCipher> LocalDBManager::passwordCipher()
{
    // The lock guards the pointer, not the work done with the cipher. The default key file is
    // chosen on first use, so a path set earlier through setPasswordKeyFile takes precedence.
    std::lock_guard<std::mutex> lock(m_cipherMutex);
    if (!m_passwordCipher)
        m_passwordCipher = std::make_shared<SecretCipher>(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QLatin1String(kPasswordKeyFileName));
    return m_passwordCipher;
}

QString LocalDBManager::encryptPassword(const QString &password, bool *ok)
{
    // The empty password is stored as empty text and never reaches the cipher. This keeps the test
    // below clear: an empty result there can only mean that enciphering failed.
    if (password.isEmpty()) {
        if (ok)
            *ok = true;
        return QString();
    }
    const QString stored = passwordCipher()->encipher(password);
    if (ok)
        *ok = !stored.isEmpty();
    return stored;
}

QString LocalDBManager::legacyEncryptPassword(const QString &password, QString passPhrase)
{
    // The parameter hides the static method of the same name, hence the qualified call.
    if (passPhrase.isEmpty())
        passPhrase = LocalDBManager::passPhrase();
    QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeEcb, QAESEncryption::PadZero);
    // ECB takes no initialisation vector, so the last argument is empty. As an example, a password
    // of 20 UTF-8 bytes is padded to 32, and its base64 text has 44 characters.
    const QByteArray cipher = aes.encrypt(password.toUtf8(), passwordKey(passPhrase), QByteArray());
    return QString::fromLatin1(cipher.toBase64());
}

bool LocalDBManager::decipherPassword(const QString &stored, QString *password, bool *legacy)
{
    password->clear();
    *legacy = false;
    // Empty text means that no password was stored, which is a successful read and nothing to
    // convert.
    if (stored.isEmpty())
        return true;
    if (SecretCipher::isEnciphered(stored)) {
        // An older client's enciphered form is stored again like the oldest.
        *legacy = !SecretCipher::isCurrentForm(stored);
        return passwordCipher()->decipher(stored, password);
    }
    *legacy = true;
    // The flag is set before it is known whether the value deciphers, so callers should look at
    // the return value first.
    return decipherLegacyPassword(stored, password);
}

// The old form only when it is canonical base64 of whole cipher blocks whose
// plain text carries valid zero padding and is UTF-8.
bool LocalDBManager::decipherLegacyPassword(const QString &stored, QString *password)
{
    // Beyond ASCII, toLatin1() could replace characters, and the value checked would no longer be
    // the value stored.
    for (const QChar c : stored) {
        if (c.unicode() > 0x7f)
            return false;
    }
    const QByteArray text = stored.toLatin1();
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Encoding the bytes again and comparing catches text that decodes but was not written in this
    // form. For example, 16 bytes encode to 24 characters ending in ==; the same text without
    // these two signs has 22 and is refused.
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % kCipherBlockSize != 0
        || decoded.decoded.toBase64() != text)
        return false;

    QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeEcb, QAESEncryption::PadZero);
    // A wrong pass phrase gives other bytes and not an error, so the shape of the plain text has
    // to show whether the key fitted. The checks that follow do this.
    const QByteArray plain = aes.decrypt(decoded.decoded, passwordKey(passPhrase()), QByteArray());
    int end = plain.indexOf('\0');
    if (end < 0)
        end = plain.size();
    // Padding fills up the last block and no more. With 32 bytes of plain text, a first zero at 20
    // leaves 12 bytes of padding and passes; a first zero at 16 leaves 16 and is refused, because
    // a text of 16 bytes would have needed one block. Text of length zero is refused as well,
    // since empty passwords are not stored in this form.
    if (end == 0 || plain.size() - end >= kCipherBlockSize)
        return false;
    // After the first zero byte nothing but zeros may follow; a stray zero in the middle of other
    // bytes points to a wrong key.
    for (int i = end; i < plain.size(); ++i) {
        if (plain.at(i) != '\0')
            return false;
    }
    QTextCodec::ConverterState state;
    // The state makes decoding problems visible: invalidChars counts bytes that are not UTF-8, and
    // remainingChars is set when the text ends within a multi-byte character. Without it the codec
    // would quietly put in replacement characters.
    const QString result = QTextCodec::codecForName("UTF-8")->toUnicode(plain.constData(), end, &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return false;
    *password = result;
    return true;
}

QString LocalDBManager::passPhrase()
{
    // Read once per run, on first use, so a changed setting takes effect at the next start.
    // Initialisation of a local static is thread-safe, so several threads may arrive here
    // together.
    static const QString phrase = configValue(kPassPhraseKey, kDefaultPassPhrase);
    return phrase;
}
