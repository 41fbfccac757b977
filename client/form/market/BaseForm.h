#pragma once

#include "form/market/StackedWidgetShowType.h"

#include <QMenu>
#include <QString>
#include <QWidget>

// The pane a dock of the market workspace holds. It sends its requests to the
// workspace as signals and takes the workspace's commands through the four
// virtual operations. GUI thread only.
class BaseForm : public QWidget
{
    Q_OBJECT

public:
    BaseForm();

    // Shows the instrument: period in minutes or -1 to keep the current one;
    // page 2, 3, 0, 1, 6, or 4 to keep the current page.
    virtual void showInstrument(QString instrumentId, int period, StackedWidgetShowType page) = 0;
    // Whether the pane follows the linked instrument.
    virtual void setConnect(bool linked) = 0;
    // Leaves the chart for the quote list of the instrument's market; returns
    // that market (0, 1 or 6), or 4 when the pane has none.
    virtual int backQuote(QString instrumentId);
    virtual void changeMarket(StackedWidgetShowType market);

    QSize sizeHint() const override;

    QMenu *contextMenu;

signals:
    void openWidget(Qt::Orientation orientation);
    void changeWidget(StackedWidgetShowType type);
    void closeWidget();
    void instrumentChange(QString instrumentId);
    void isConnectChange(bool linked);
    void formTypeChange(StackedWidgetShowType type, int period, bool showNow);
    void needBackQuote(QString instrumentId);
    // The pane's chart moved to another instrument by itself (its page
    // keys); the workspace's record of the dock follows.
    void shownInstrumentChanged(QString instrumentId);

protected:
    // Never passed on: a press on a pane must not reach the dock or the
    // workspace window.
    void mousePressEvent(QMouseEvent *event) override;
};
