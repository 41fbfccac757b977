#pragma once

#include "db/CustomAccount.h"
#include "db/CustomBroker.h"
#include "db/CustomInstrument.h"
#include "db/LocalAutoStopLoss.h"
#include "db/LocalDBSchema.h"
#include "db/LocalGridCond.h"
#include "db/StoredReadRetry.h"
#include "db/UserPreference.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class SecretCipher;
template <class T>
class SingletonHolder;

// The only way into the local database client.sqlite: custom brokers, stored
// accounts (passwords enciphered), the watch list, settings rows, local
// conditional orders and the automatic stop-loss settings.
//
// Holds no data but the password cipher and what is known of the schema
// (each behind a lock of its own). Every operation runs on its caller's
// thread with that thread's own connection (SqlDatabase), so the store
// thread, the reference-data pool task and the conditional-order engine
// threads may call it at once; the GUI thread calls none (a statement may
// wait the busy time: LocalStore waits in its stead). Operations never
// throw: failures are logged once and returned as false or as an empty
// result, and what held the statement is kept as the calling thread's last
// refusal (StoreRefusal) for the trader's words. No write goes into a table before its schema is current
// (LocalDBSchema): such a write is refused with a line that says so.
class LocalDBManager : public QObject
{
    Q_OBJECT

public:
    static LocalDBManager *instance();

    // Writes the connection settings, creates the missing tables and brings
    // the columns of older files up to date, on the calling thread (the
    // store thread at a start). Called before any other user of the
    // database; tables it could not bring up to date are logged and tried
    // again before their first write, and by updateSchemaUntilCurrent.
    void init();
    bool schemaCurrent();
    // Tries the schema update again at the database's pace until every
    // table is current; the tries run on the context's thread.
    void updateSchemaUntilCurrent(StoredReadRetry::Setup retry);

    bool insertCustomBroker(CustomBroker *broker);
    // *ok (when given) tells a read that failed (logged, empty) from an
    // empty table, here and at the other reads that take it: a start that
    // took the one for the other would store beside what it never read.
    QList<CustomBroker> getCustomBroker(bool *ok = nullptr);
    bool updateCustomBroker(const CustomBroker &broker);
    bool deleteCustomBroker(const CustomBroker &broker);

    // False, and nothing stored, when the password or the code cannot be
    // enciphered.
    bool insertCustomAccount(CustomAccount *account);
    // Passwords and authentication codes come back in plain text; both are
    // stored enciphered like a password. A password in the old pass-phrase
    // form, or a code in the clear form of older files, is stored again in
    // the current form. A password that deciphers under neither comes back
    // empty with password_unreadable set (logged); its row is left as it is.
    QList<CustomAccount> getCustomAccount(bool *ok = nullptr);
    // An empty password with password_unreadable set keeps the stored value,
    // and so does an empty code over a stored one no key deciphers, so a
    // later key repair can still recover them.
    bool updateCustomAccount(const CustomAccount &account);
    bool deleteCustomAccount(const CustomAccount &account);

    bool insertCustomInstrument(const CustomInstrument &instrument);
    QList<CustomInstrument> getCustomInstrument(bool *ok = nullptr);
    bool deleteCustomInstrument(const QString &instrumentId);

    bool insertUserPreference(UserPreference *preference);
    // Rows of code1; code2 takes no part.
    QList<UserPreference> getUserPreference(int code1, int code2, bool *ok = nullptr);
    bool updateUserPreference(const UserPreference &preference);

    bool insertLocalPriceCond(LocalPriceCondOrderModel *order);
    // Waiting (0) and paused (3) orders that are not deleted. *ok (when
    // given) tells a read that failed (logged, empty) from an empty table:
    // an engine that took the one for the other would forget what it knew
    // of its orders.
    QList<LocalPriceCondOrderModel> getLocalPriceCond(bool *ok = nullptr);
    // Orders whose firing request was on its way when last written (a firing
    // reference set), whatever their state; not deleted ones. *ok as above.
    QList<LocalPriceCondOrderModel> getFiringLocalPriceCond(bool *ok = nullptr);
    // The order of that id as stored, whatever its state; false when the
    // table could not be read, *found whether it holds the order.
    bool getLocalPriceCondById(int id, LocalPriceCondOrderModel *order, bool *found);
    bool updateLocalPriceCond(const LocalPriceCondOrderModel &order);
    // Writes every order in one transaction, in list order (a later row of
    // an id wins): all of them or, on a failure (logged), none.
    bool updateLocalPriceConds(const QList<LocalPriceCondOrderModel> &orders);

    // The database's own name (DatabaseIdentity), as stored. False when it
    // could not be read; *identity empty when the database has none (no
    // table, as in an older version's file, no row, or a row that names
    // nothing).
    bool databaseIdentity(QString *identity);
    // Gives a database that has no name a new one, and reads the name it
    // then has (a name stored is never replaced); false when that could
    // not be read, *identity empty when no name could be stored.
    bool nameDatabase(QString *identity);

    bool insertLocalTimeCond(LocalTimeCondOrderModel *order);
    // Waiting (0) and paused (3) orders that are not deleted; *ok as
    // getLocalPriceCond.
    QList<LocalTimeCondOrderModel> getLocalTimeCond(bool *ok = nullptr);
    // As getFiringLocalPriceCond.
    QList<LocalTimeCondOrderModel> getFiringLocalTimeCond(bool *ok = nullptr);
    // As getLocalPriceCondById.
    bool getLocalTimeCondById(int id, LocalTimeCondOrderModel *order, bool *found);
    bool updateLocalTimeCond(const LocalTimeCondOrderModel &order);
    // As updateLocalPriceConds.
    bool updateLocalTimeConds(const QList<LocalTimeCondOrderModel> &orders);

    bool insertLocalGridCond(LocalGridCond *grid);
    // *ok as getLocalPriceCond.
    QList<LocalGridCond> getLocalGridCond(bool *ok = nullptr);
    bool updateLocalGridCond(const LocalGridCond &grid);
    bool deleteLocalGridCond(const LocalGridCond &grid);

    // The row with id 1; inserted (and a default entity returned) when
    // missing. *ok as getLocalPriceCond: a read that failed inserts nothing.
    LocalAutoStopLoss getLocalAutoStopLoss(bool *ok = nullptr);
    // Always writes the row with id 1.
    bool updateLocalAutoStopLoss(const LocalAutoStopLoss &settings);
    bool insertLocalAutoStopLoss();

    // The stored form of a password: enciphered under the user's own random
    // key (SecretCipher); empty for the empty password, and empty with *ok
    // false when no key could be had.
    QString encryptPassword(const QString &password, bool *ok = nullptr);
    // The old stored form, still read: base64 of AES-128-ECB with zero
    // padding over the UTF-8 bytes, keyed by the MD5 of the pass phrase (the
    // configured one when empty). Never written any more.
    static QString legacyEncryptPassword(const QString &password, QString passPhrase);

    // The key file of the password cipher; by default in the user's
    // configuration folder. Tests point it elsewhere before any account
    // operation.
    void setPasswordKeyFile(const QString &keyFile);

private:
    friend class SingletonHolder<LocalDBManager>;

    LocalDBManager() = default;

    // failureText, the table and SQLite's own words of the error: a line
    // that names neither cannot tell a locked file from a missing table.
    static QString failureLine(const QString &failureText, const QString &table, const QSqlError &error);
    // Logs the failure line when error is set; true when it is not.
    static bool succeeded(const QSqlError &error, const QString &failureText, const QString &table);
    // Whether table may be written: its schema is current. Otherwise logs
    // failureText, the table and why, and refuses.
    bool writable(const QString &table, const QString &failureText);
    // Runs the statements on table in a transaction of their own, committed
    // when they succeed and rolled back otherwise; their error (or the
    // commit's), none when no transaction could begin (logged).
    static std::optional<QSqlError> inTransaction(const QString &table,
                                                  const std::function<QSqlError(QSqlDatabase)> &statements);
    // Inserts row in a transaction of its own and, on success, writes the id
    // the database gave it to *assignedId (when given).
    template <class T>
    bool insertInTransaction(T row, int *assignedId);
    // Every column but the key and the `kept` ones (SqlDao::update).
    template <class T>
    bool updateEntity(const T &entity, const QStringList &kept = {});
    // Writes the rows of every model in one transaction: all or, on a
    // failure (logged), none.
    template <class Model>
    bool updateAllInTransaction(const QList<Model> &models);
    template <class T>
    bool deleteEntity(const T &entity);
    // The rows of sql with its bound values; empty on failure, which *ok (when
    // given) tells apart from an empty result.
    template <class T>
    QList<T> select(const QString &sql, const QVariantList &values = {}, bool *ok = nullptr);
    // The model of the row sql selects by the id; false when the select failed.
    template <class Row, class Model>
    bool selectById(const QString &sql, int id, Model *model, bool *found);

    // The password of a stored value; false when it is in no form that
    // deciphers. *legacy tells a form older than the current one.
    bool decipherPassword(const QString &stored, QString *password, bool *legacy);
    // The row's authentication code in plain text; *clear when it was stored
    // in clear text (an older file), *outdated when in an older client's
    // enciphered form, and either way it is to be stored again. One that no
    // key deciphers comes back empty (logged).
    void readAuthCode(CustomAccount &row, bool *clear, bool *outdated);
    static bool decipherLegacyPassword(const QString &stored, QString *password);
    static QString passPhrase();
    std::shared_ptr<SecretCipher> passwordCipher();

    std::mutex m_cipherMutex;
    std::shared_ptr<SecretCipher> m_passwordCipher;
    LocalDBSchema m_schema;
    // The tries of a schema update a start could not make; on its context's
    // thread, which ends before the manager does.
    std::unique_ptr<StoredReadRetry> m_schemaRetry;
};
