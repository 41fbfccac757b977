#pragma once

#include "form/trade/panel/CombinationPositionRow.h"
#include "form/trade/panel/TradePanelServices.h"
#include "model/CombinationInstrumentModel.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QTableWidget;

// The trading window's tab "组合持仓": which positions of each ticked account
// pair up into the two legs of a combination instrument. It only reads the
// trader data; rebuilds are debounced (150 ms) and fill only the rows in
// view. GUI thread only.
class CombinationPositionPanelWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CombinationPositionPanelWidget(QWidget *parent = nullptr, TradePanelServices services = {});
    ~CombinationPositionPanelWidget() override;

    void refreshTable();
    void setRowBackgroundColor(int row, QColor color);

    const QList<CombinationPositionRow> &rows() const { return m_rows; }
    bool highlightCurrent() const { return m_highlightCurrent; }
    QTableWidget *dataTable() const { return m_dataTable; }

signals:
    void NeedSelectACC(QString accountName);
    void NeedSelectedInstrament(QString combinationId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void requestRebuild();
    void rebuild();
    void updateRowData(int row);
    void scrollValueChanged(int value);
    void cellClicked(int row, int column);
    void cellDoubleClicked(int row, int column);

    TradePanelServices m_services;
    QTableWidget *m_dataTable = nullptr;
    bool m_refreshPending = false;
    bool m_highlightCurrent = false;
    QList<CombinationPositionRow> m_rows;
    QList<CombinationInstrumentModel> m_combinations;
    int m_visibleRowCount = 10;
    int m_firstVisibleRow = 0;
};
