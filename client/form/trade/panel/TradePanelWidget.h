#pragma once

#include "form/trade/panel/TradePanelServices.h"
#include "model/LOCTradeModel.h"
#include "model/TraderDataManagerTypes.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QRadioButton;
class QTableWidget;
class TableColumnFit;

// The trades tab of the trading window: the fills of every shown account,
// newest first, filtered to all, buy or sell fills. It holds every fill but
// writes only the rows under the scroll bar; changes are merged into one
// delayed rebuild.
//
// GUI thread only: the trading window calls it from the trader data's
// listener notifications; timers and widget events run there too.
class TradePanelWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TradePanelWidget(QWidget *parent = nullptr, TradePanelServices services = {});
    ~TradePanelWidget() override;

    void updateTrades(const QList<LOCTradeModel> &fills, TraderDataManagerTypes::TradeChangeType type);
    void removeAccountRows(QString accountId);
    void updateRowData(int row, const LOCTradeModel &fill);
    void setRowBackgroundColor(int row, QColor color);

    // Whether the first fill goes before the second: the later trading day,
    // then the later time of day. Hours on either side of 20 compare by the
    // hour only, and two fills at hour 20 tie, so a night fill (21:00) goes
    // above a day fill (09:00) of the same trading day.
    static bool isTradeNewer(const LOCTradeModel &first, const LOCTradeModel &second);

    const QList<LOCTradeModel> &trades() const { return m_trades; }
    int directionFilter() const { return m_directionFilter; }
    int visibleRowCount() const { return m_visibleRowCount; }
    int firstVisibleRow() const { return m_firstVisibleRow; }
    bool rebuildPending() const { return m_rebuildPending; }
    QTableWidget *dataTable() const { return m_dataTable; }

signals:
    // Declared as on the sibling panels; never emitted here.
    void NeedShowCondDialog(QString instrumentId);
    void NeedSelectACC(QString accountName);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void scheduleRebuild(int delayMs);
    void rebuildTable();
    void setDirectionFilter(int filter);
    void scrollValueChanged(int value);

    TradePanelServices m_services;
    QTableWidget *m_dataTable = nullptr;
    TableColumnFit *m_columnFit = nullptr;
    QRadioButton *m_radioButtonAll = nullptr;
    QRadioButton *m_radioButtonBuy = nullptr;
    QRadioButton *m_radioButtonSell = nullptr;

    QList<LOCTradeModel> m_trades;
    int m_directionFilter = 0;
    int m_visibleRowCount = 10;
    int m_firstVisibleRow = 0;
    bool m_rebuildPending = false;
};
