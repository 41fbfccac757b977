#pragma once

#include "model/AccountModel.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class StoredListRead;

// The trading accounts the user has stored, mirrored into the CustomAccount
// table of the local database. Passwords are plain in every AccountModel
// handed in or out; the database layer enciphers them on write and deciphers
// them on read, and nothing here logs them.
//
// Threads: every caller (start-up, the trading window and its dialogs, the
// main window's login-failure handler) runs on the GUI thread. accountMutex
// serialises the list operations among themselves; the main window reads
// accountList directly and takes accountMutex while it does. The database
// write of an add happens outside the mutex, those of update and delete
// inside it. A start's read the database refused is tried again
// (StoredListRead) on a pool thread, and applied on the GUI thread.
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

    // Tests build their own manager; the client uses instance().
    TradeAccountInfoManager();
    ~TradeAccountInfoManager() override;

    // Created on first use with an empty list; the exit-time teardown deletes it.
    static TradeAccountInfoManager *instance();

    // Replaces the list by one account per stored row, in database order;
    // a later row of an account already listed is left out (logged, and
    // told by noticeFor). False when the database refused the read: that is
    // no empty table. The list stays as it was, the trader is told, the read
    // is tried again until it reads (then accountsRead), and meanwhile every
    // add, update and delete is refused.
    bool initAccountInfo();
    bool isRead() const;

    // Copies of the accounts stored under that user, in list order; every
    // account for an empty name.
    QList<AccountModel> getAccountInfoList(const QString &mainAccountName);
    // What the trader must be told of that user's stored accounts (every
    // user's for an empty name) when they are listed: that they could not
    // be read yet, or which rows of one account were left out. Empty when
    // there is nothing to tell.
    QString noticeFor(const QString &mainAccountName) const;

    // Stores a new account. On success the new id is written into *account
    // (the login dialog adds it to the trader data with that id) and a copy
    // is appended to the list; on failure nothing changes. Refused, with
    // the trader's words in *refusal (when given), while the accounts are
    // not read and for an account already stored.
    bool addAccountInfo(AccountModel *account, QString *refusal = nullptr);
    // Rewrites the stored account with the same id (every stored column);
    // the list entry changes only when the database write succeeded.
    // Refused as an add is, for a change into another stored account too.
    bool updateAccountInfo(const AccountModel &account, QString *refusal = nullptr);
    // Removes the stored account with that id, from the database first.
    // Refused while the accounts are not read.
    bool deleteAccountInfo(qint64 id);

    // The retry of a refused start's read; tests shorten its pauses.
    StoredListRead &storedRead() { return *m_read; }

signals:
    // A try after the start's refused read read the accounts: the list
    // holds them now.
    void accountsRead();

public:
    // Loaded or added order. Guarded by accountMutex.
    QList<AccountModel> accountList;
    QMutex accountMutex;

private:
    struct Read;
    // One read of the table, on any thread; empty when refused.
    static std::optional<Read> readTable();
    // Takes a read's list, on the GUI thread.
    void takeRead(const Read &read);
    // Logs the refusal and hands its words to *refusal; false.
    static bool refuse(const QString &words, QString *refusal);

    StoredListRead *m_read = nullptr;
    // (user name, words) of the rows of one account left out of the list,
    // in database order. GUI thread.
    QList<QPair<QString, QString>> m_leftOut;
};
