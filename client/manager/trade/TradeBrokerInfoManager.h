#pragma once

#include "model/BrokerModel.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

// Every broker server an account can log into: the built-in brokers of
// BrokerConfig.ini (key "Broker/BrokerListStr") in file order, followed by
// the user's own brokers, the rows of the CustomBroker table, in database
// order. Also the table of server types from which the custom-broker dialog
// builds its type list.
//
// Built-in and custom brokers share one id space; every lookup by id takes
// the first match in list order, so a built-in broker shadows a custom one of
// the same id (such a clash is logged). Only the custom brokers - the ones
// backed by a CustomBroker row - can be updated or deleted: a built-in broker
// has no row, and the row with its id is some other custom broker.
//
// Threads: start-up, the broker dialogs and the trade engine's account units
// (when they start an account, through getBrokerInfo) all call on the GUI
// thread. brokerMutex serialises the list operations among themselves; the
// login dialogs read brokerList directly on the GUI thread.
class TradeBrokerInfoManager : public QObject
{
    Q_OBJECT

public:
    // Tests build their own manager; the client uses instance().
    TradeBrokerInfoManager() = default;

    // Created on first use with empty lists; the exit-time teardown deletes it.
    static TradeBrokerInfoManager *instance();

    // BrokerConfig.ini in the application directory.
    static QString defaultBrokerConfigFile();

    // Builds both lists from defaultBrokerConfigFile() and the database.
    bool initBrokerInfo();
    // The same from the given file. A missing file, a missing key or a broken
    // entry gives fewer built-in brokers (logged), never a failure: returns
    // true.
    bool initBrokerInfo(const QString &brokerConfigFile);

    // A copy of the first broker with that id, or an empty BrokerModel (id 0).
    BrokerModel getBrokerInfo(qint64 id);
    // Copies of the brokers of that tab ("custom", "mn", "sp", "future",
    // "outersim"; compared exactly), in list order.
    QList<BrokerModel> getBrokerInfoList(const QString &brokerTab);

    // Stores a new custom broker and appends it with the id the database gave
    // it. The list changes only when the database write succeeded.
    bool addCustomBrokerInfo(const BrokerModel &broker);
    // Rewrites the custom broker with the broker's id.
    bool updateCustomBrokerInfo(const BrokerModel &broker);
    // Removes the custom broker with that id, from the database first.
    bool deleteCustomBrokerInfo(qint64 id);

    // Built-in brokers, then custom brokers. Guarded by brokerMutex.
    QList<BrokerModel> brokerList;
    QMutex brokerMutex;
    // (server type code, display name), built by initBrokerInfo; read
    // directly by the custom-broker dialog.
    QList<QPair<QString, QString>> serverTypeList;

private:
    static QList<BrokerModel> readBrokerConfig(const QString &brokerConfigFile);
    // Index of the first custom broker with that id, or -1.
    int indexOfCustomBroker(qint64 id) const;

    // The first m_builtInCount entries of brokerList come from the file.
    int m_builtInCount = 0;
};
