#pragma once

#include "db/LocalStore.h"
#include "upgrade/UpgradeGate.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>

class FileLock;

// Start-up from reading the local configuration to the main window (the steps
// after the application object, translator, logging, crash handler, meta-types
// and splash screen exist). main builds one with the production wiring; tests
// replace each outside effect with a fake. Every stop is orderly: a message box
// where the stop has one, and a result for main to return without entering the
// event loop.
//
// GUI thread only. The market-data status is polled without a lock: the
// manager's thread writes it, start-up only needs to see the value eventually.
class ClientStartup
{
public:
    // One manager initialisation, run in list order; results are ignored.
    // What a step reads or writes in the local database it posts to the
    // store thread (LocalStore): the GUI thread never waits on the database.
    struct ManagerStep
    {
        QString name;
        std::function<void()> init;
    };

    // Status values of the market-data manager that start-up waits for.
    static constexpr int marketStatusConnected = 4;
    static constexpr int marketStatusReady = 5;

    // Production defaults for the configuration reads, boxes, upgrade gate,
    // server choice and waits; the managers, the market-data manager and the
    // main window are set by main.
    ClientStartup();

    // Takes the data folder for this process: a lock (FileLock, the
    // Updater's kind) on dataDir itself and on dataLockFileName in it (what
    // older clients lock), held in *lock, which
    // main keeps until every singleton has ended. A second client on the
    // folder would load and fire the same stored orders and write the same
    // database and files. False, after a box naming the folder, when another
    // process holds it or it cannot be taken; main then returns
    // dataFolderInUseCode before it opens anything else there (the log
    // included).
    bool claimDataFolder(FileLock *lock);
    static const char *const dataLockFileName;
    static constexpr int dataFolderInUseCode = -1;

    // Returns what main returns: 0 for a missing segment, a started or
    // refused upgrade; -1 when the market-data server is not connected or not
    // ready in time; otherwise the event loop's exit code.
    int run();

    // The database, broker list, account list, risk settings, the five
    // conditional-order engines, the strategy manager and the trader data,
    // in the order start-up initialises them.
    static QList<ManagerStep> productionManagers();

    // "Config/Segment" of DefaultConfig.ini; empty when missing.
    static QString readSegment(const QString &defaultConfigPath);

    // Where DefaultConfig.ini and BrokerConfig.ini lie (DataDirectory::path()).
    QString dataDir;
    std::function<void(const QString &text)> showSplashMessage;
    std::function<void(QMessageBox::Icon icon, const QString &title, const QString &text)> showMessage;
    std::function<UpgradeGate::Outcome(const QString &segment, int brokerConfigVersion)> runUpgradeGate;
    QList<ManagerStep> managers;
    std::function<void(int ms)> sleepWithoutEvents;
    std::function<void(const QString &defaultConfigPath)> chooseMarketServers;
    // The chosen domestic server's name, IP and port (after chooseMarketServers).
    std::function<QString()> chosenServerName;
    std::function<QString()> chosenServerIP;
    std::function<int()> chosenServerPort;

    // The store thread's work: a mark after the managers posted theirs, and
    // whether it passed; what the store waits on now. Start-up waits for the
    // mark with the events running, the splash saying what it waits for.
    std::function<quint64()> storeMark;
    std::function<bool(quint64 mark)> storePassed;
    std::function<LocalStore::Waiting()> storeWaiting;
    // A piece of work that runs this long waits on another program's lock.
    int storeHeldAfterMs = 1000;
    int storeWaitPassMs = 200;

    std::function<void()> initMarketManager;
    std::function<void()> enableOuterMarketAsConfigured;
    // Connects the manager's progress texts to onText with context as receiver.
    std::function<void(QObject *context, std::function<void(const QString &)> onText)> connectMarketProgress;
    std::function<void(const QString &ip, int port)> startQuote;
    std::function<int()> marketStatus;
    std::function<void(int ms)> waitWithEvents;

    // Creates and shows the main window, finishes the splash on it and runs the
    // event loop; returns its exit code.
    std::function<int()> runMainWindow;

    int connectedWaitCount = 20;
    int connectedWaitMs = 500;
    int readyWaitCount = 90;
    int readyWaitMs = 1000;
    int managerPauseMs = 1000;

private:
    bool waitForMarketStatus(int wanted, int count, int ms, int *waits);
    // Until the store ran what the managers posted; the splash says what it
    // waits for while the database is held.
    void waitForStore();
};
