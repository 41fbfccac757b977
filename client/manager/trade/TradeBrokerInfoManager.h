#pragma once

#include "db/CustomBroker.h"
#include "model/BrokerModel.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

class StoredListRead;

// Every broker server an account can log into: the built-in brokers of
// BrokerConfig.ini (key "Broker/BrokerListStr") in file order, followed by
// the user's own brokers, the rows of the CustomBroker table, in database
// order. Also the table of server types from which the custom-broker dialog
// builds its type list.
//
// Built-in and custom brokers never share an id, since an account's password
// goes to whichever broker its brokerId finds: a custom broker's id is its
// CustomBroker row id plus customBrokerIdBase, and configured entries must
// stay below that base (others are refused and logged). Stored accounts from
// before, which named a custom broker by its bare row id, are moved to the
// new id when the list is built (see migrateAccountBrokerIds). Only the
// custom brokers can be updated or deleted.
//
// The custom brokers a start's read could not get from the database are no
// empty table: the built-in brokers are listed, the read is tried again
// (StoredListRead) until it reads, and meanwhile no custom broker is added,
// changed or deleted.
//
// Threads: start-up, the broker dialogs and the trade engine's account units
// (when they start an account, through getBrokerInfo) all call on the GUI
// thread. brokerMutex serialises the list operations among themselves; the
// login dialogs read brokerList directly on the GUI thread. A later try of
// a refused read reads on a pool thread and lists on the GUI thread.
class TradeBrokerInfoManager : public QObject
{
    Q_OBJECT

public:
    // Tests build their own manager; the client uses instance().
    TradeBrokerInfoManager();
    ~TradeBrokerInfoManager() override;

    // Created on first use with empty lists; the exit-time teardown deletes it.
    static TradeBrokerInfoManager *instance();

    // Custom broker ids start above every configured one; the value still
    // fits the 32-bit broker column of the stored accounts.
    static constexpr qint64 customBrokerIdBase = 1000000000;
    static qint64 customBrokerId(int rowId) { return customBrokerIdBase + rowId; }
    static bool isCustomBrokerId(qint64 id) { return id > customBrokerIdBase; }

    // BrokerConfig.ini in the application directory.
    static QString defaultBrokerConfigFile();

    // Builds both lists from defaultBrokerConfigFile() and the database.
    bool initBrokerInfo();
    // The same from the given file. A missing file, a missing key or a broken
    // entry gives fewer built-in brokers (logged), never a failure. False
    // when the database refused the custom brokers (see above).
    bool initBrokerInfo(const QString &brokerConfigFile);
    bool customBrokersRead() const;

    // A copy of the first broker with that id, or an empty BrokerModel (id 0).
    BrokerModel getBrokerInfo(qint64 id);
    // Copies of the brokers of that tab ("custom", "mn", "sp", "future",
    // "outersim"; compared exactly), in list order.
    QList<BrokerModel> getBrokerInfoList(const QString &brokerTab);

    // Stores a new custom broker and appends it with the id the database gave
    // it. The list changes only when the database write succeeded. Refused,
    // with the trader's words in *refusal (when given), while the custom
    // brokers are not read; so are update and delete.
    bool addCustomBrokerInfo(const BrokerModel &broker, QString *refusal = nullptr);
    // Rewrites the custom broker with the broker's id.
    bool updateCustomBrokerInfo(const BrokerModel &broker, QString *refusal = nullptr);
    // Removes the custom broker with that id, from the database first.
    bool deleteCustomBrokerInfo(qint64 id);

    // The retry of a refused start's read; tests shorten its pauses.
    StoredListRead &storedRead() { return *m_read; }

    // Built-in brokers, then custom brokers. Guarded by brokerMutex.
    QList<BrokerModel> brokerList;
    QMutex brokerMutex;
    // (server type code, display name), built by initBrokerInfo; read
    // directly by the custom-broker dialog.
    QList<QPair<QString, QString>> serverTypeList;

private:
    static QList<BrokerModel> readBrokerConfig(const QString &brokerConfigFile);
    // The custom brokers of the rows read follow the built-in ones; at a
    // start only, stored accounts are moved off bare row ids first (a later
    // read finds the accounts listed with the ids they had).
    void takeCustomRows(const QList<CustomBroker> &rows);
    // Logs the refusal while the custom brokers are not read and hands its
    // words to *refusal; whether it refused.
    bool refusedUnread(const QString &refused, QString *refusal) const;
    // Points stored accounts that name a custom broker by its bare row id at
    // the broker's id. Skipped without built-in brokers (a missing file must
    // not turn a built-in reference into a custom one); a row id that is also
    // a built-in id stays with the built-in broker, which is the one such an
    // account has always logged into.
    static void migrateAccountBrokerIds(const QList<BrokerModel> &builtIns, const QList<CustomBroker> &rows);
    // Index of the first custom broker with that id, or -1.
    int indexOfCustomBroker(qint64 id) const;

    // The first m_builtInCount entries of brokerList come from the file.
    int m_builtInCount = 0;
    StoredListRead *m_read = nullptr;
    // Set while a start applies its read.
    bool m_starting = false;
};
