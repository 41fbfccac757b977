#pragma once

#include "model/AccountModel.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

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
// inside it.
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
    TradeAccountInfoManager() = default;

    // Created on first use with an empty list; the exit-time teardown deletes it.
    static TradeAccountInfoManager *instance();

    // Replaces the list by one account per stored row, in database order.
    // Always true: a failed read (logged by the database) gives no accounts.
    bool initAccountInfo();

    // Copies of the accounts stored under that user, in list order; every
    // account for an empty name.
    QList<AccountModel> getAccountInfoList(const QString &mainAccountName);

    // Stores a new account. On success the new id is written into *account
    // (the login dialog adds it to the trader data with that id) and a copy
    // is appended to the list; on failure nothing changes.
    bool addAccountInfo(AccountModel *account);
    // Rewrites the stored account with the same id (every stored column);
    // the list entry changes only when the database write succeeded.
    bool updateAccountInfo(const AccountModel &account);
    // Removes the stored account with that id, from the database first.
    bool deleteAccountInfo(qint64 id);

    // Loaded or added order. Guarded by accountMutex.
    QList<AccountModel> accountList;
    QMutex accountMutex;
};
