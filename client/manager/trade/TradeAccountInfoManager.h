#pragma once

#include "db/LocalStore.h"
#include "db/StoredListRead.h"
#include "model/AccountModel.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

class PostedCalls;

// The trading accounts the user has stored, mirrored into the CustomAccount
// table of the local database. Passwords are plain in every AccountModel
// handed in or out; the database layer enciphers them on write and deciphers
// them on read, and nothing here logs them.
//
// Threads: the callers (start-up, the trading window and its dialogs, the
// main window's login-failure handler) run on the GUI thread. The table is
// read and written on the store thread (LocalStore), which waits on the
// database in the GUI thread's stead: the GUI's adds, changes and deletions
// are posted there and answered back on the GUI thread, and the store
// thread alone changes the list. accountMutex, a standard lock so that a
// race detector sees the store thread's writes handed over, guards the list
// and is never held across a database call; the main window reads
// accountList directly and takes accountMutex while it does. A start's read
// the database refused is tried again at the database's pace
// (StoredListRead), on the store thread.
//
// One account is one broker account number at one broker under one user:
// it is stored once. Rows a database already holds twice are listed (and so
// started) once.
class TradeAccountInfoManager : public QObject
{
    Q_OBJECT

public:
    // The key of the account logged in through the single-account login,
    // which is not stored. Stored accounts take the database's row ids, which
    // are positive, so this one can never name a stored account in the trade
    // engine or the trader data.
    static constexpr qint64 singleLoginAccountId = -1;

    // What a change of the stored accounts answers on the GUI thread:
    // whether it was stored, the trader's words of why not (a refusal's, or
    // what held the database: LocalStore::Change), and the account's id (an
    // added one's new id).
    using Answer = std::function<void(bool stored, const QString &words, qint64 id)>;

    // The fields a window's change of a stored account writes; the others
    // are written as stored when the store thread writes it, the changes
    // stored before it included. A tick made while a ratio waits for the
    // database so never writes the old ratio back, nor the ratio the old
    // tick. Login: every field but the other three (the broker, the name,
    // the password, the authentication).
    enum Field : unsigned {
        Selected = 1u << 0,
        Ratio = 1u << 1,
        SettlementMonth = 1u << 2,
        Login = 1u << 3,
    };
    // base with the fields of changed that fields names.
    static AccountModel withFields(const AccountModel &base, const AccountModel &changed, unsigned fields);

    // Tests build their own manager; the client uses instance(). store:
    // the process-wide one unless given; pauses: of the tries of a read.
    explicit TradeAccountInfoManager(LocalStore *store = nullptr, StoreRetryPace::Pauses pauses = {});
    // Ends what the store thread still holds of this manager first.
    ~TradeAccountInfoManager() override;

    // Created on first use with an empty list; the exit-time teardown deletes it.
    static TradeAccountInfoManager *instance();

    // Posts the read of the table to the store thread, which replaces the
    // list by one account per stored row, in database order; a later row of
    // an account already listed is left out (logged, and told by
    // noticeFor). A read the database refused is no empty table: the list
    // stays as it was, the trader is told, the read is tried again until it
    // reads (then accountsRead), and meanwhile every add, update and delete
    // is refused.
    void initAccountInfo();
    // Whether the stored accounts are read (any thread), and what a list of
    // them shows beside "未加载" while not.
    bool isRead() const { return !m_read.unread(); }
    QString notLoadedText() const { return m_read.notLoadedText(); }

    // Copies of the accounts stored under that user, in list order; every
    // account for an empty name.
    QList<AccountModel> getAccountInfoList(const QString &mainAccountName);
    // What the trader must be told of that user's stored accounts (every
    // user's for an empty name) when they are listed: that they could not
    // be read yet, or which rows of one account were left out. Empty when
    // there is nothing to tell.
    QString noticeFor(const QString &mainAccountName) const;

    // The GUI thread's changes of the stored accounts: run on the store
    // thread as below, answered on the GUI thread; refused at once while the
    // accounts are not read.
    void addAccountInfo(const AccountModel &account, Answer answer);
    // Writes the fields of account that fields names (Field) onto the
    // account with its id as the store thread finds it stored.
    void updateAccountInfo(const AccountModel &account, unsigned fields, Answer answer);
    void deleteAccountInfo(qint64 id, Answer answer);

    // The same on the calling thread, which may wait on the database (the
    // store thread). Stores a new account. On success the new id is written
    // into *account (the login dialog adds it to the trader data with that
    // id) and a copy is appended to the list; on failure nothing changes.
    // Refused, with the trader's words in *refusal (when given), while the
    // accounts are not read and for an account already stored.
    bool addAccountInfo(AccountModel *account, QString *refusal = nullptr);
    // Rewrites the stored account with the same id (every stored column);
    // the list entry changes only when the database write succeeded.
    // Refused as an add is, for a change into another stored account too.
    bool updateAccountInfo(const AccountModel &account, QString *refusal = nullptr);
    // Removes the stored account with that id, from the database first.
    // Refused while the accounts are not read.
    bool deleteAccountInfo(qint64 id, QString *refusal = nullptr);

signals:
    // A try after the start's refused read read the accounts: the list
    // holds them now.
    void accountsRead();
    // The stored accounts became unread, or were read after all.
    void storedReadChanged(bool unread);

public:
    // Loaded or added order. Guarded by accountMutex.
    QList<AccountModel> accountList;
    mutable std::mutex accountMutex;

private:
    // One read of the table, taken on when it read (store thread).
    StoredListRead::Outcome readTable();
    // Runs change (which: as the log names it) on the store thread and
    // hands its answer back.
    void onStore(const QString &which, LocalStore::ChangeBody change, Answer answer);
    // What the log and the refusals call each change.
    static QString addedText(const AccountModel &account);
    static QString changedText(const AccountModel &account);
    static QString deletedText(qint64 id);
    // Logs the refusal and hands its words to *refusal; false.
    static bool refuse(const QString &words, QString *refusal);

    LocalStore *const m_store;
    // The answers of the store thread, run on the GUI thread.
    PostedCalls *m_answers = nullptr;
    // (user name, words) of the rows of one account left out of the list,
    // in database order. Guarded by accountMutex.
    QList<QPair<QString, QString>> m_leftOut;
    // The store thread's.
    StoredListRead m_read;
};
