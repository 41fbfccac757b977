#pragma once

#include "model/LocalCondOrderState.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

class QTableWidget;
class QTableWidgetItem;

// How each tab of the conditional-order list mirrors its engine's records in
// its table: one row per record in the list's order, written by the tab's
// own row writer. GUI thread.
class CondOrderTableRows
{
public:
    static QTableWidgetItem *textItem(const QString &text);
    static QTableWidgetItem *colouredItem(const QString &text, const QColor &colour);
    // Rewrites an existing cell's text (and colour); creates it when missing.
    static void rewriteCell(QTableWidget *table, int row, int column, const QString &text,
                            const QColor *colour = nullptr);
    // The row of the table's first selected item; -1 when none.
    static int selectedRow(QTableWidget *table);
    // The text and colour the engine's later state report gives a state
    // cell; other states leave it as it is.
    static void markReportedState(QTableWidgetItem *cell, LocalCondOrderState state);
    // Why the engine holds the order back, or why its request was refused:
    // whole in the tooltip where the column cuts it, and the column widened
    // to a reason it cannot show whole (never narrowed below what the trader
    // chose).
    static void showMemo(QTableWidget *table, int row, int column, const QString &memo);
    // A row after the mirrored ones that says the engine's stored orders are
    // not loaded ("未加载", why in the memo column); none once they are. It
    // is no order: it cannot be selected.
    static void showNotLoaded(QTableWidget *table, int mirrored, int memoColumn, bool notLoaded, const QString &why);

    // A copy of the record in the table's selected row; false when no row is
    // selected.
    template <class Model>
    static bool selectedOrder(QTableWidget *table, const QList<Model> &list, Model *order)
    {
        const int row = selectedRow(table);
        if (row < 0 || row >= list.size())
            return false;
        *order = list.at(row);
        return true;
    }

    template <class Model, class Id>
    static int indexById(const QList<Model> &list, Id id)
    {
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).id == id)
                return i;
        }
        return -1;
    }

    // The initial-list rule: an empty list changes nothing, any other
    // replaces the tab's rows.
    template <class Model, class Writer>
    static void applyInitialList(QTableWidget *table, QList<Model> &mirror, const QList<Model> &orders, Writer write)
    {
        if (orders.isEmpty())
            return;
        mirror = orders;
        setRowCount(table, mirror.size());
        for (int row = 0; row < mirror.size(); ++row)
            write(mirror.at(row), row);
    }

    // The update rule: the first element with the record's id takes it and
    // its row is rewritten; an unknown id changes nothing.
    template <class Model, class Writer>
    static void applyUpdate(QList<Model> &mirror, const Model &order, Writer write)
    {
        const int index = indexById(mirror, order.id);
        if (index < 0)
            return;
        mirror[index] = order;
        write(order, index);
    }

    // Appends the record and writes the new last row.
    template <class Model, class Writer>
    static void appendRow(QTableWidget *table, QList<Model> &mirror, const Model &order, Writer write)
    {
        mirror.append(order);
        setRowCount(table, mirror.size());
        write(order, mirror.size() - 1);
    }

    // Mirrors an engine's three reports of its records in the table while
    // the context lives: a whole list, one added, one changed.
    template <class Engine, class Model, class Writer, class Rewriter>
    static void follow(Engine &engine, QObject *context, QTableWidget *table, QList<Model> &mirror, Writer write,
                       Rewriter rewrite)
    {
        QObject::connect(&engine, &Engine::signalInitTableWidget, context, [table, &mirror, write](QList<Model> orders) {
            applyInitialList(table, mirror, orders, write);
        });
        QObject::connect(&engine, &Engine::signalAddTableWidget, context,
                         [table, &mirror, write](Model order) { appendRow(table, mirror, order, write); });
        QObject::connect(&engine, &Engine::signalUpdateTableWidget, context,
                         [&mirror, rewrite](Model order) { applyUpdate(mirror, order, rewrite); });
    }

private:
    static void setRowCount(QTableWidget *table, int rows);
};
