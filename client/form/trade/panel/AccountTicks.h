#pragma once

#include "form/trade/panel/TradePanelServices.h"
#include "model/TraderDataManagerTypes.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

class QTableWidget;

// The tick boxes of the account table (column 0, an account's `selected`
// flag, stored in the local database and in the trader data) and the
// header's select-all box over them.
//
// A tick is saved through the store, which answers later: until it does,
// the box shows what the trader asked for, whatever refreshes the rows
// meanwhile, and a second click on the box asks for the other state again.
// Stored, the trader data takes the flag; refused, the box goes back to what
// is stored and the log view says why. The writes of the box by this class
// itself are told apart from the trader's by a guard of their own, never by
// whether a refresh of the rows is queued: a tick made while one is queued
// is the trader's.
//
// GUI thread only: the table's signals, the store's answers.
class AccountTicks : public QObject
{
    Q_OBJECT

public:
    using TraderData = TraderDataManagerTypes::TraderData;
    // The table's rows, in table order (the panel's list).
    using Rows = std::function<const QList<TraderData *> &()>;

    AccountTicks(QTableWidget *table, Rows rows, const TradePanelServices &services, QObject *parent);

    // Writes the row's box as its account is, or is being saved to be.
    void showBox(int row);
    // The header's select-all box: every row's box, and a save of each
    // account whose flag differs.
    void selectAll(bool selected);
    // The select-all box says again whether every row is ticked (the rows
    // changed).
    void followRows();
    // Whether a save of the account's flag is waiting for the store.
    bool saving(const QString &tradeId) const { return m_saving.contains(tradeId); }

signals:
    // The header's select-all box should show that.
    void selectAllShown(bool checked);

private:
    struct Saving
    {
        bool selected = false;
        int answersDue = 0;
    };

    // A click on the box, or a double click on the row: the other state.
    void toggle(int row);
    void boxChanged(int row, int column);
    // The account's flag as the box shows it: the save on its way, else
    // what is stored.
    bool shownSelected(const TraderData *account) const;
    // Whether every account but that one (every account for null) is shown
    // ticked.
    bool everyOtherSelected(const TraderData *account) const;
    void save(TraderData *account, bool selected);
    void answered(const QString &tradeId, const AccountModel &saved, bool stored, const QString &words);
    void writeBox(int row, bool ticked);

    QTableWidget *m_table;
    Rows m_rows;
    TradePanelServices m_services;
    // Saves waiting for the store, by trade id: the last state asked for.
    QHash<QString, Saving> m_saving;
    // Writes of the boxes by this class under way.
    int m_writing = 0;
};
