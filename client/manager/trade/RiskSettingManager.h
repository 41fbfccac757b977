#pragma once

#include "db/StoredListRead.h"
#include "db/UserPreference.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class LocalStore;
class PostedCalls;

// The client's nine risk settings: the daily order, trade and cancel count
// limits with the action that follows each, and the repeat windows of the
// duplicate-order and duplicate-cancel guards. They live in six UserPreference
// rows of the local database (code1 100-102 limit and action, 110-112 window).
//
// Threads: initRiskSetting (start-up) and saveRiskSetting (the risk-settings
// dialog, after it has assigned the members) are called on the GUI thread;
// the rows are read and written on the store thread (LocalStore), which
// waits on the database in the GUI thread's stead, and the save is answered
// back on the GUI thread. The dialog and a read of the rows write the
// members; the order tests and duplicate guards read them directly, on the
// GUI thread and on the threads of the conditional-order engines, the
// roll-over engine and the strategy manager; each member is therefore an
// atomic int, so those readers need no lock and never see a torn value.
//
// Rows the database refused at a start are no missing rows: the defaults
// hold, nothing is inserted, the trader is told, and the read is tried again
// at the database's pace until it reads, as every stored list is
// (StoredListRead); meanwhile nothing is saved over them.
class RiskSettingManager : public QObject
{
    Q_OBJECT

public:
    // code1 of the six rows.
    enum SettingCode {
        OrderCountCode = 100,
        TradeCountCode = 101,
        CancelCountCode = 102,
        OpenRepeatCode = 110,
        CloseRepeatCode = 111,
        CancelRepeatCode = 112,
    };

    static constexpr int defaultCountLimit = 0;
    static constexpr int defaultCountAction = 1;
    static constexpr int defaultRepeatInterval = 500;

    // What a save answers on the GUI thread: whether it was stored, and the
    // trader's words when it was refused (empty for a failed write, which
    // the database logged).
    using Answer = std::function<void(bool stored, const QString &words)>;

    // Tests build their own manager; the client uses instance(). store:
    // the process-wide one unless given; pauses: of the tries of a read.
    explicit RiskSettingManager(LocalStore *store = nullptr, StoreRetryPace::Pauses pauses = {});
    // Ends what the store thread still holds of this manager first.
    ~RiskSettingManager() override;

    // Created on first use with every value 0 (no limits, no windows until
    // initRiskSetting has run); the exit-time teardown deletes it.
    static RiskSettingManager *instance();

    // Sets the defaults and posts the read of the six rows to the store
    // thread, which inserts a default row for each missing one and mends
    // stored values that are not numbers. When the database refuses the
    // read the defaults hold until a later try reads (see above).
    void initRiskSetting();
    bool isRead() const { return !m_read.unread(); }
    // The words of the refusal to save while the rows are not read; empty
    // when they are.
    QString saveRefusal() const;
    // The dialog's save: run on the store thread as below, answered on the
    // GUI thread.
    void saveRiskSetting(Answer answer);
    // On the calling thread, which may wait on the database (the store
    // thread): writes the nine values back into the six rows (a missing row
    // is inserted; none beside a row the database refused to read). The
    // dialog validates what it assigns; nothing is checked here. Refused
    // while the rows are not read, with the words in *refusal (when given);
    // false too when a row could not be read or written (logged), the rows
    // after it left alone.
    bool saveRiskSetting(QString *refusal = nullptr);
    // Daily number of orders at which the warning fires; 0 means no limit.
    std::atomic<int> orderCountLimit{0};
    // After that warning: 0 "不受影响", 1 "禁止报单".
    std::atomic<int> orderCountAction{0};
    std::atomic<int> tradeCountLimit{0};
    std::atomic<int> tradeCountAction{0};
    std::atomic<int> cancelCountLimit{0};
    std::atomic<int> cancelCountAction{0};
    // Milliseconds within which an identical opening order, closing order or
    // cancel of the same order is a duplicate; 0 switches the guard off.
    std::atomic<int> openRepeatInterval{0};
    std::atomic<int> closeRepeatInterval{0};
    std::atomic<int> cancelRepeatInterval{0};

private:
    // The rows of each code, in the order of the codes.
    using Rows = QList<QList<UserPreference>>;
    // Reads the rows and takes them on (store thread).
    StoredListRead::Outcome readRows();
    void applyRows(const Rows &rows);
    void applyDefaults();

    LocalStore *const m_store;
    // The answers of the store thread, run on the GUI thread.
    PostedCalls *m_answers = nullptr;
    // The store thread's.
    StoredListRead m_read;
};
