#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>

class ClickPriceInputForm;
class MainForm;
class MiniInputWidget;
class NormalInputWidget;
class QTableWidget;
class SimulatorProcess;

// One order entered once for every ticked account, as a trader enters it in
// each of the client's order paths: the standard entry of the trading
// window ("买开" and its confirmation), the compact panel below a chart
// ("买" and a Yes/No box per account), the ladder of "点价下单" (a click on a
// row and the confirmation), "条件单" and a TWAP chosen in the entry's
// strategy strip; then "一键撤单" of "委托" and "一键清仓" of "持仓". Each
// step waits until the client has sent what it sends; the test reads the
// outcome at the front. A failed step is a fatal failure of the running test.
class MultiAccountOrderSteps
{
public:
    MultiAccountOrderSteps(MainForm &form, const SimulatorProcess &sim);

    NormalInputWidget *entry() const;
    // The working-order table of "委托", its tab shown.
    QTableWidget *ordersTable() const;
    // The front trades the instrument at that price from now on.
    void setFrontPrice(const QString &instrumentId, double price);

    // The standard entry: the volume typed, "买开", the confirmation's rows
    // read (account, volume) and "确定". Returns when the front received
    // `sent` more order inserts.
    void buyFromEntry(const QString &volume, int sent);
    // The compact panel of a chart of the entry's instrument: the chart
    // opened, the trading window hidden (the panels show only then), the
    // volume typed, "买", Yes
    // to each account's box (its text kept in compactBoxes), the trading
    // window shown again.
    void buyFromCompactPanel(const QString &volume, int sent);
    // The compact panel of the entry's instrument after "查询", saved under
    // that name where screenshots are asked for: the 可平 labels of its "买"
    // and "卖" rows once they read what the front holds (expected, asked
    // again while waiting: a fill reaches the client after the front), or
    // as they read at the time limit; the trading window shown again.
    QStringList compactPanelCloseLabels(const QString &shot, const std::function<QStringList()> &expected);
    // "点价下单": the window on the entry's instrument, the volume typed, a
    // click on the buy cell of the best bid's row and the confirmation.
    void buyFromLadder(const QString &volume, int sent);
    // "一键撤单" in "委托", once it lists that many working orders.
    void cancelAllFromOrdersPanel(int working);
    // "一键清仓" in "持仓", confirmed.
    void clearAll();
    // "条件单": "最新价 >= 1" at the entry's volume, fired by the next quote.
    void conditionalBuy(const QString &volume, int sent);
    // TWAP chosen in the strategy strip (the whole volume over `seconds`,
    // one to `sliceMax` lots a slice), then "买开" as a strategy order; the
    // strip is switched off again afterwards.
    void twapBuy(const QString &volume, int seconds, int sliceMax);

    // The confirmation rows of the last confirmed order, "account volume",
    // an account of no lot "account 0 unticked".
    QStringList confirmedRows;
    // Added to the confirmation's screenshot name.
    QString shotSuffix;
    QStringList compactBoxes;

private:
    int inserts() const;
    void waitForInserts(int count);
    // Waits out the entry's repeat guard since its last order.
    void waitForRepeatGuard();
    void confirmOrder();
    void typeEntryVolume(const QString &volume);
    MiniInputWidget *showCompactPanel();
    // The trading window back after a chart's compact panel.
    void showTradingWindow();
    ClickPriceInputForm *openLadder();

    MainForm &form;
    const SimulatorProcess &sim;
    QElapsedTimer lastEntryOrder;
};
