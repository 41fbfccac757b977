/*
 * Lets the user pick a broker from tabs of tables and maintain the custom ones. The constructor
 * builds the form, then adds one tab per category; fillBrokerTable asks the broker manager for
 * that category's list and lays it out by group, three brokers to a row. Each broker cell carries
 * its whole BrokerModel, which a click copies to selectedBroker, enabling OK; the edit and delete
 * buttons work on the same field. After a custom server is added, changed or deleted,
 * customServersChanged refills the custom table and disables OK until another click.
 */
#include "form/trade/panel/BrokerSelectDialog.h"

#include <QPointer>

#include "db/StoreRefusal.h"
#include "db/StoredListRead.h"
#include "form/trade/panel/CustomBrokerDialog.h"
#include "form/trade/panel/TradeDialogServices.h"
#include "manager/trade/TradeBrokerInfoManager.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

// A broker whose code starts with this is listed in one shared group with a blank heading,
// whatever its groupKey.
const char *const BrokerSelectDialog::contestBrokerCodePrefix = "contest";

namespace {
QFont withPointSize(QFont font, int points)
{
    font.setPointSize(points);
    return font;
}

// The width of a column whose cells show the texts whole in that font: the
// text and the margins the item view keeps on either side of it.
int cellWidthFor(const QTableWidget *table, const QFont &font, const QStringList &texts)
{
    const QFontMetricsF metrics(font);
    int widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, int(std::ceil(metrics.horizontalAdvance(text))));
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    // With a widest text of 41, a margin of 3 and the grid shown this gives 41 + 6 + 1 = 48. An
    // empty list gives just the margins and the grid line, which the caller raises to at least 20.
    return widest + 2 * margin + int(table->showGrid());
}
} // namespace

BrokerSelectDialog::BrokerSelectDialog(QWidget *parent)
    : QDialog(parent)
{
    // Must come first: it creates the buttons connected here and the tab widget that addBrokerTab
    // fills.
    buildForm();
    connect(btnCustomServerAdd, &QPushButton::clicked, this, &BrokerSelectDialog::addCustomServer);
    connect(btnCustomServerUpdate, &QPushButton::clicked, this, &BrokerSelectDialog::editCustomServer);
    connect(btnCustomServerDelete, &QPushButton::clicked, this, &BrokerSelectDialog::deleteCustomServer);
    addBrokerTab(tabBroker, tr("实盘"));
    addBrokerTab(tabBroker, tr("模拟"));
    addBrokerTab(tabBroker, tr("期货公司"));
    if (TradeDialogServices::outerMarketConfigured())
        addBrokerTab(tabBroker, tr("外盘模拟"));
    // Must stay the last tab added. addBrokerTab points customBrokerTable at each table it makes,
    // so the last one is what later refills treat as the custom table.
    addBrokerTab(tabBroker, tr("自定义"));
    tabBroker->setCurrentIndex(0);
    // The custom servers a start could not read are listed once a later try
    // reads them.
    connect(&TradeDialogServices::brokerManager(), &TradeBrokerInfoManager::storedReadChanged, this,
            [this] { fillBrokerTable(customBrokerTable, tr("自定义")); });
}

void BrokerSelectDialog::buildForm()
{
    setObjectName(QStringLiteral("BrokerSelectDialog"));
    setWindowTitle(tr("请选择期货公司"));
    resize(762, 530);
    setContextMenuPolicy(Qt::NoContextMenu);

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *tabRow = new QHBoxLayout;
    tabRow->setObjectName(QStringLiteral("horizontalLayout"));
    tabBroker = new QTabWidget(this);
    tabBroker->setObjectName(QStringLiteral("tabBroker"));
    QFont tabFont(QStringLiteral("Microsoft YaHei"));
    tabFont.setPointSize(9);
    tabBroker->setFont(tabFont);
    tabBroker->setStyleSheet(QStringLiteral("QTabBar::tab{width:90px;}"));
    tabRow->addWidget(tabBroker);
    grid->addLayout(tabRow, 0, 0);

    // The buttons read in the dialog's own font, as its tabs and rows do.
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    // Each call also appends to the row, so the order of the calls is the order on screen; the
    // stretching spacer between them pushes OK and cancel to the far end.
    const auto button = [this, buttonRow](const char *name, const QString &text, int minimumWidth) {
        auto *push = new QPushButton(text, this);
        push->setObjectName(QLatin1String(name));
        push->setMinimumWidth(minimumWidth);
        // Otherwise QDialog could take one of these as the default and press it on Enter.
        push->setAutoDefault(false);
        buttonRow->addWidget(push);
        return push;
    };
    btnCustomServerAdd = button("btnCustomServerAdd", tr("自定义新增"), 120);
    btnCustomServerUpdate = button("btnCustomServerUpdate", tr("自定义修改"), 120);
    btnCustomServerDelete = button("btnCustomServerDelete", tr("自定义删除"), 120);
    buttonRow->addItem(new QSpacerItem(58, 31, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton = button("okButton", tr("确定"), 80);
    cancelButton = button("cancelButton", tr("取消"), 80);
    okButton->setEnabled(false);
    grid->addLayout(buttonRow, 1, 0);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString BrokerSelectDialog::categoryCode(const QString &tabText)
{
    // The keys are the texts the constructor passes as tab titles, so a title changed there must
    // change here too; a text without an entry is returned unchanged.
    static const QMap<QString, QString> codes{
        {tr("实盘"), QStringLiteral("sp")},
        {tr("模拟"), QStringLiteral("mn")},
        {tr("期货公司"), QStringLiteral("future")},
        {tr("外盘模拟"), QStringLiteral("outersim")},
        {tr("自定义"), QStringLiteral("custom")},
    };
    return codes.value(tabText, tabText);
}

void BrokerSelectDialog::addBrokerTab(QTabWidget *tabs, const QString &title)
{
    auto *page = new QWidget(tabs);
    auto *layout = new QGridLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *table = new QTableWidget(page);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    // A name longer than its third of the row breaks into lines, and the
    // row grows to show them.
    table->setWordWrap(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(table);
    customBrokerTable = table;
    connect(table, &QTableWidget::itemClicked, this, &BrokerSelectDialog::brokerItemClicked);
    fillBrokerTable(table, title);
    tabs->addTab(page, title);
}

void BrokerSelectDialog::fillBrokerTable(QTableWidget *table, const QString &tabText)
{
    table->clearContents();
    // clearContents leaves spans in place, and a span left from the not-loaded row would cover the
    // second and third broker columns of whatever group row lands there.
    table->clearSpans();
    const QList<BrokerModel> brokers = TradeDialogServices::brokerManager().getBrokerInfoList(categoryCode(tabText));
    // QMap iterates in key order, so the headings come out sorted, while brokers keep the
    // manager's order within a group.
    QMap<QString, QList<BrokerModel>> groups;
    for (const BrokerModel &broker : brokers) {
        const bool contest = broker.brokerCode.startsWith(QLatin1String(contestBrokerCodePrefix));
        groups[contest ? QStringLiteral(" ") : broker.groupKey].append(broker);
    }
    int rows = 0;
    // Rounds up to whole rows of three: 4 brokers give (4 + 2) / 3 = 2 rows, 3 give 1.
    for (const QList<BrokerModel> &group : groups)
        rows += (group.size() + 2) / 3;
    // The custom servers not read yet are a row of their own, after those
    // listed.
    const TradeBrokerInfoManager &manager = TradeDialogServices::brokerManager();
    const bool notLoaded = categoryCode(tabText) == QLatin1String("custom") && !manager.customBrokersRead();
    table->setRowCount(rows + (notLoaded ? 1 : 0));
    if (table->rowCount() == 0)
        return;
    // The columns must exist before the header calls below, which address sections by index.
    table->setColumnCount(4);
    const QFont itemFont = withPointSize(table->font(), 12);
    table->horizontalHeader()->setMinimumSectionSize(20);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    // Measured in the font the headings are drawn in, so they show whole; 20 is the floor for
    // narrow keys such as the blank one.
    table->setColumnWidth(0, std::max(20, cellWidthFor(table, itemFont, groups.keys())));
    for (int column = 1; column < 4; ++column)
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);

    int row = 0;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        auto *heading = new QTableWidgetItem(group.key());
        heading->setData(Qt::UserRole, int(ItemKind_Heading));
        heading->setForeground(QColor(QStringLiteral("blue")));
        heading->setFont(itemFont);
        table->setItem(row, 0, heading);
        for (int i = 0; i < group.value().size(); ++i) {
            const BrokerModel &broker = group.value().at(i);
            auto *item = new QTableWidgetItem(broker.brokerName);
            item->setData(Qt::UserRole, int(ItemKind_Broker));
            item->setData(Qt::UserRole + 1, QVariant::fromValue(broker));
            item->setForeground(QColor(QStringLiteral("black")));
            item->setFont(itemFont);
            // Fills left to right from column 1, column 0 being the heading's: i = 4 gives the
            // group's second row and column 2.
            table->setItem(row + i / 3, 1 + i % 3, item);
        }
        // Same rounding as the row count above; if they differed, groups would overlap or run past
        // the last row.
        row += (group.value().size() + 2) / 3;
    }
    if (notLoaded)
        showNotLoaded(table, row, manager.notLoadedText());
}

void BrokerSelectDialog::showNotLoaded(QTableWidget *table, int row, const QString &why)
{
    auto *mark = new QTableWidgetItem(StoredListRead::notLoadedMark());
    auto *text = new QTableWidgetItem(why);
    for (QTableWidgetItem *item : {mark, text}) {
        // Neither a heading nor a broker: a click chooses nothing.
        item->setFlags(Qt::ItemIsEnabled);
        item->setForeground(QColor(QStringLiteral("red")));
    }
    table->setItem(row, 0, mark);
    table->setItem(row, 1, text);
    table->setSpan(row, 1, 1, 3);
}

void BrokerSelectDialog::brokerItemClicked(QTableWidgetItem *item)
{
    if (item->data(Qt::UserRole).toInt() == ItemKind_Broker) {
        selectedBroker = item->data(Qt::UserRole + 1).value<BrokerModel>();
        okButton->setEnabled(true);
    } else {
        okButton->setEnabled(false);
    }
}

void BrokerSelectDialog::customServersChanged()
{
    fillBrokerTable(customBrokerTable, tr("自定义"));
    okButton->setEnabled(false);
}

void BrokerSelectDialog::addCustomServer()
{
    CustomBrokerDialog dialog(this);
    // The mode, and for an edit the broker too, is set before loadBroker, which takes no arguments
    // and so has to go by the dialog's own fields.
    dialog.mode = 0;
    dialog.loadBroker();
    if (dialog.exec() == QDialog::Accepted)
        customServersChanged();
}

void BrokerSelectDialog::editCustomServer()
{
    // selectedBroker may come from any tab; only one with customFlag set may be opened for change.
    if (!selectedBroker.customFlag) {
        TradeDialogServices::message(QMessageBox::Critical, tr("数据错误"), tr("请选择希望修改的自定义服务器"));
        return;
    }
    CustomBrokerDialog dialog(this);
    dialog.mode = 1;
    dialog.broker = selectedBroker;
    dialog.loadBroker();
    if (dialog.exec() == QDialog::Accepted)
        customServersChanged();
}

void BrokerSelectDialog::deleteCustomServer()
{
    if (!selectedBroker.customFlag) {
        TradeDialogServices::message(QMessageBox::Critical, tr("数据错误"), tr("请选择希望修改的自定义服务器"));
        return;
    }
    // The reply may come after the dialog is gone; self is then null and the reply is dropped,
    // refusal message included.
    QPointer<BrokerSelectDialog> self(this);
    // The table is refilled only once the store reports success; a refusal leaves the list, the
    // choice and OK as they were.
    TradeDialogServices::brokerManager().deleteCustomBrokerInfo(
        selectedBroker.id, [self](bool stored, const QString &words, qint64) {
            if (!self)
                return;
            if (!stored) {
                TradeDialogServices::message(QMessageBox::Critical, tr("删除账户"),
                                             StoreRefusal::shown(tr("未能删除数据库中的账户"), words));
                return;
            }
            self->customServersChanged();
        });
}
