#pragma once

#include "db/CustomBroker.h"
#include "db/LocalStore.h"
#include "db/StoredListRead.h"
#include "model/BrokerModel.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <mutex>

class PostedCalls;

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
// empty table: the built-in brokers are listed, the read is tried again at
// the database's pace until it reads, as every stored list is
// (StoredListRead), and meanwhile no custom broker is added, changed or
// deleted.
//
// Threads: start-up, the broker dialogs and the trade engine's account units
// (when they start an account, through getBrokerInfo) all call on the GUI
// thread. The custom brokers are read and stored on the store thread
// (LocalStore), which waits on the database in the GUI thread's stead: the
// dialogs' changes are posted there and answered back on the GUI thread,
// and the store thread alone changes the custom brokers in the list.
// brokerMutex, a standard lock so that a race detector sees the store
// thread's writes handed over, guards the lists and is never held across a
// database call; the login dialogs read brokerList directly on the GUI
// thread.
class TradeBrokerInfoManager : public QObject
{
    Q_OBJECT

public:
    // What a change of the custom brokers answers on the GUI thread: whether
    // it was stored, the trader's words of why not (a refusal's, or what
    // held the database: LocalStore::Change), and the broker's id (an added
    // one's new id).
    using Answer = std::function<void(bool stored, const QString &words, qint64 id)>;

    // Tests build their own manager; the client uses instance(). store:
    // the process-wide one unless given; pauses: of the tries of a read.
    explicit TradeBrokerInfoManager(LocalStore *store = nullptr, StoreRetryPace::Pauses pauses = {});
    // Ends what the store thread still holds of this manager first.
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
    void initBrokerInfo();
    // The same from the given file: the built-in brokers at once, the
    // custom ones once the store thread read them. A missing file, a
    // missing key or a broken entry gives fewer built-in brokers (logged),
    // never a failure.
    void initBrokerInfo(const QString &brokerConfigFile);
    // Whether the custom brokers are read (any thread), and what a list of
    // them shows beside "未加载" while not.
    bool customBrokersRead() const { return !m_read.unread(); }
    QString notLoadedText() const { return m_read.notLoadedText(); }

    // A copy of the first broker with that id, or an empty BrokerModel (id 0).
    BrokerModel getBrokerInfo(qint64 id);
    // Copies of the brokers of that tab ("custom", "mn", "sp", "future",
    // "outersim"; compared exactly), in list order.
    QList<BrokerModel> getBrokerInfoList(const QString &brokerTab);

    // The GUI thread's changes of the custom brokers: run on the store
    // thread as below, answered on the GUI thread; refused at once while
    // the custom brokers are not read.
    void addCustomBrokerInfo(const BrokerModel &broker, Answer answer);
    void updateCustomBrokerInfo(const BrokerModel &broker, Answer answer);
    void deleteCustomBrokerInfo(qint64 id, Answer answer);

    // The same on the calling thread, which may wait on the database (the
    // store thread). Stores a new custom broker and appends it with the id
    // the database gave it (written into *id when given). The list changes
    // only when the database write succeeded. Refused, with the trader's
    // words in *refusal (when given), while the custom brokers are not read;
    // so are update and delete.
    bool addCustomBrokerInfo(const BrokerModel &broker, QString *refusal = nullptr, qint64 *id = nullptr);
    // Rewrites the custom broker with the broker's id.
    bool updateCustomBrokerInfo(const BrokerModel &broker, QString *refusal = nullptr);
    // Removes the custom broker with that id, from the database first.
    bool deleteCustomBrokerInfo(qint64 id, QString *refusal = nullptr);

signals:
    // The custom brokers became unread, or were read after all.
    void storedReadChanged(bool unread);

public:

    // Built-in brokers, then custom brokers. Guarded by brokerMutex.
    QList<BrokerModel> brokerList;
    std::mutex brokerMutex;
    // (server type code, display name), built by initBrokerInfo; read
    // directly by the custom-broker dialog.
    QList<QPair<QString, QString>> serverTypeList;

private:
    static QList<BrokerModel> readBrokerConfig(const QString &brokerConfigFile);
    // Reads the custom brokers; those of the rows read follow the built-in
    // ones. At a start only, stored accounts are moved off bare row ids
    // first (a later read finds the accounts listed with the ids they had).
    // Store thread.
    StoredListRead::Outcome readCustomRows();
    // Runs change (which: as the log names it) on the store thread and
    // hands its answer back.
    void onStore(const QString &which, LocalStore::ChangeBody change, Answer answer);
    // What the log and the refusals call each change.
    static QString addedText(const BrokerModel &broker);
    static QString changedText(const BrokerModel &broker);
    static QString deletedText(qint64 id);
    // Points stored accounts that name a custom broker by its bare row id at
    // the broker's id. Skipped without built-in brokers (a missing file must
    // not turn a built-in reference into a custom one); a row id that is also
    // a built-in id stays with the built-in broker, which is the one such an
    // account has always logged into.
    static void migrateAccountBrokerIds(const QList<BrokerModel> &builtIns, const QList<CustomBroker> &rows);
    // Index of the first custom broker with that id, or -1.
    int indexOfCustomBroker(qint64 id) const;

    // The first m_builtInCount entries of brokerList come from the file.
    // Guarded by brokerMutex.
    int m_builtInCount = 0;
    LocalStore *const m_store;
    // The answers of the store thread, run on the GUI thread.
    PostedCalls *m_answers = nullptr;
    // Set while a start's read runs (store thread).
    bool m_starting = false;
    // The store thread's.
    StoredListRead m_read;
};
