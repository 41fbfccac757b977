#pragma once

#include "model/BrokerModel.h"

#include <QDialog>

class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

// The modal catalogue from which the trader picks an account's broker: one
// tab per broker category, brokers gathered under index headings, three per
// row. The tab "自定义" also adds, edits and deletes user-defined servers
// (CustomBrokerDialog). While the custom servers are not read from the local
// database, the tab shows a row "未加载" saying so, until a later try reads
// them. GUI thread only.
class BrokerSelectDialog : public QDialog
{
    Q_OBJECT

public:
    // Kinds of the category tables' items, under Qt::UserRole.
    enum ItemKind {
        ItemKind_Heading = 1,
        ItemKind_Broker = 2,
    };
    // Brokers whose code starts with this prefix belong to a trading contest
    // and are gathered under the heading " ".
    static const char *const contestBrokerCodePrefix;

    explicit BrokerSelectDialog(QWidget *parent = nullptr);

    // The category code of a tab's title; other titles are codes themselves.
    static QString categoryCode(const QString &tabText);

    // The broker of the last broker cell clicked.
    BrokerModel selectedBroker;

private:
    void buildForm();
    void addBrokerTab(QTabWidget *tabs, const QString &title);
    void fillBrokerTable(QTableWidget *table, const QString &tabText);
    // The row "未加载" with why beside it, where the custom servers a start
    // could not read would be.
    static void showNotLoaded(QTableWidget *table, int row, const QString &why);
    void brokerItemClicked(QTableWidgetItem *item);
    void addCustomServer();
    void editCustomServer();
    void deleteCustomServer();
    void customServersChanged();

    QTableWidget *customBrokerTable = nullptr;
    QTabWidget *tabBroker = nullptr;
    QPushButton *btnCustomServerAdd = nullptr;
    QPushButton *btnCustomServerUpdate = nullptr;
    QPushButton *btnCustomServerDelete = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
};
