#pragma once

#include "db/StoredListRead.h"
#include "model/InstrumentModel.h"
#include "util/InstrumentDirectory.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <shared_mutex>

class LocalStore;
class PostedCalls;

// The process-wide table of every instrument the market-data servers list,
// domestic and overseas in one key space (overseas ids carry ".exchange"),
// with the side lists the quote views show (main, sub-main, night-session,
// continuous-main), a lower-case prefix index for search-as-you-type, the
// list of the active quote view and the user's watch list, which persists in
// the local database. As the InstrumentDirectory it answers StringUtil's
// instrument lookups; instance() installs it.
//
// Threads: setInstruments, the side-list setters and loadCustomInstruments run
// on the market-data manager's thread; addCustomInstrument,
// removeCustomInstrument and setCurrentInstrumentList on the GUI thread (which
// also receives onCustomInstrumentChanged); readers are the GUI thread, the
// trading units, the broker adapters' callback threads and, through
// findInstrument, any thread. The watch list is read and stored on the store
// thread (LocalStore), which waits on the database in the GUI thread's
// stead; a read the database refused is tried again at the database's pace,
// as every stored list is (StoredListRead), and meanwhile the watch list is
// not changed. Readers take copies under the read lock (implicitly shared,
// so a copy costs nothing until a writer changes the table); a writer builds
// the new table aside and swaps it in under the write lock, so lookups wait
// at most for a swap, never for a rebuild or the database. Writers are
// serialised by their own mutex, never held across a database call; the
// store thread alone changes the watch list. The read-write lock is never
// held while another manager is called; no lock is held while a signal is
// emitted.
class MarketInstrumentManager : public QObject, public InstrumentDirectory
{
    Q_OBJECT

public:
    // Tests build their own tables; the client uses instance(). store: the
    // process-wide one unless given; pauses: of the tries of a read.
    explicit MarketInstrumentManager(LocalStore *store = nullptr, StoreRetryPace::Pauses pauses = {});
    // Ends what the store thread still holds of this manager first.
    ~MarketInstrumentManager() override;

    // Created on first use and installed as the InstrumentDirectory; the
    // exit-time teardown uninstalls and deletes it.
    static MarketInstrumentManager *instance();

    // Stores every instrument under its id (replacing an earlier record of
    // that id; nothing is removed), sets its category from productClass,
    // rebuilds the prefix index and hands the option products of each
    // underlying to MarketProductManager.
    void setInstruments(const QList<InstrumentModel> &instruments);

    // The category the server's product class text stands for.
    static qint32 categoryOfProductClass(const QString &productClass);

    // The instrument of that id; a default record and found 0 when the table
    // does not hold it. found may be null. O(log n).
    InstrumentModel getInstrument(const QString &instrumentID, bool *found = nullptr) const;
    Entry findInstrument(const QString &instrumentID) const override;

    QList<InstrumentModel> getCombinationInstruments() const;
    // The exchange compared ignoring case. Options come in id order, the
    // others sorted by exchange, then id.
    QList<InstrumentModel> getOptionInstrumentsByExchange(const QString &exchange) const;
    QList<InstrumentModel> getFuturesInstrumentsByExchange(const QString &exchange) const;
    QList<InstrumentModel> getCombinationInstrumentsByExchange(const QString &exchange) const;
    // The product compared ignoring case; sorted by product, then id.
    QList<InstrumentModel> getInstrumentsByProduct(const QString &productID) const;

    // Replace the main (sub-main) instruments of one market; the other
    // market's stay.
    void setMainInstruments(const QList<InstrumentModel> &instruments, bool outer);
    QList<InstrumentModel> getMainInstruments(bool outer) const;
    void setSubMainInstruments(const QList<InstrumentModel> &instruments, bool outer);
    void setNightInstruments(const QList<InstrumentModel> &instruments);
    // Night-session instruments that are also main instruments.
    QList<InstrumentModel> getNightMainInstruments() const;
    void setContinuousMainInstruments(const QList<InstrumentModel> &instruments);

    // Adds a listed instrument to the watch list and the database, on the
    // store thread; a refusal (the stored watch list not read, the database
    // refused the write) is told to the trader.
    void addCustomInstrument(const QString &instrumentID);
    // Removes it the same way; an id not on the watch list changes nothing.
    void removeCustomInstrument(const QString &instrumentID);
    QList<InstrumentModel> getCustomInstruments() const;
    // Rebuilds the watch list from the database, on the store thread; rows
    // of instruments that are not listed stay in the database but are
    // skipped.
    void loadCustomInstruments();
    // Whether the stored watch list waits for a read (any thread), and what
    // a view of it shows beside "未加载" meanwhile.
    bool customInstrumentsUnread() const { return m_watchRead.unread(); }
    QString customNotLoadedText() const { return m_watchRead.notLoadedText(); }

    // The list the quote views should show around an instrument: the active
    // list when it holds the id and another instrument, else the options or
    // futures of its exchange.
    QList<InstrumentModel> getInstrumentListContaining(const QString &instrumentID) const;
    void setCurrentInstrumentList(const QList<InstrumentModel> &instruments);

    // Snapshots of the tables, keyed by instrumentID (the prefix index by
    // lower-case prefix: an exact lookup of the typed text).
    QMap<QString, InstrumentModel> instruments() const;
    QMap<QString, QList<InstrumentModel>> instrumentPrefixIndex() const;
    QMap<QString, InstrumentModel> mainInstruments() const;
    QMap<QString, InstrumentModel> subMainInstruments() const;
    QMap<QString, InstrumentModel> nightInstruments() const;
    QMap<QString, InstrumentModel> continuousMainInstruments() const;
    QMap<QString, InstrumentModel> customInstruments() const;
    QList<InstrumentModel> currentInstrumentList() const;

signals:
    // After every change of the watch list by addCustomInstrument,
    // removeCustomInstrument or a read, and of whether it is read; emitted
    // on the manager's thread (the GUI thread).
    void onCustomInstrumentChanged();

private:
    static void releaseInstance();

    // The store thread's: reads the watch list, adds or removes one.
    StoredListRead::Outcome readCustomInstruments();
    void storeCustomInstrument(const QString &instrumentID, bool add);
    // Posts the add or removal to the store thread, unless refused at once.
    void postCustomInstrument(const QString &instrumentID, bool add);
    // Tells the trader the change (which) is refused while the watch list
    // is not read; false when it is read.
    bool refusedUnread(const QString &which) const;
    // onCustomInstrumentChanged, emitted on the manager's thread.
    void tellCustomInstrumentChanged();

    QList<InstrumentModel> instrumentsWhere(
        const std::function<bool(const InstrumentModel &)> &accept) const;
    // Swaps one table in under the write lock.
    template <class Table>
    void replace(Table &member, const Table &table);

    mutable std::shared_mutex m_lock;
    std::mutex m_writeMutex;
    QMap<QString, InstrumentModel> m_instruments;
    QMap<QString, QList<InstrumentModel>> m_instrumentPrefixIndex;
    QMap<QString, InstrumentModel> m_mainInstruments;
    QMap<QString, InstrumentModel> m_subMainInstruments;
    QMap<QString, InstrumentModel> m_nightInstruments;
    QMap<QString, InstrumentModel> m_continuousMainInstruments;
    QMap<QString, InstrumentModel> m_customInstruments;
    QList<InstrumentModel> m_currentInstrumentList;
    LocalStore *const m_store;
    // What is told on the manager's thread (a child).
    PostedCalls *const m_told;
    // The store thread's.
    StoredListRead m_watchRead;
};
