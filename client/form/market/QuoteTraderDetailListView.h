#pragma once

#include "model/InstrumentDealDetailModel.h"
#include "model/InstrumentQuoteModel.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class QuoteTraderDetailMainView;

// The time-and-sales widget of the chart window: hands its events to the
// main view, which draws the deals into it. GUI thread only.
class QuoteTraderDetailListView : public QWidget
{
    Q_OBJECT

public:
    explicit QuoteTraderDetailListView(QWidget *parent = nullptr);
    ~QuoteTraderDetailListView() override;

    QuoteTraderDetailMainView *view() const { return mainView; }

public slots:
    // Deals that come with a quote of no instrument are dropped.
    void instrumentDealDetailChanged(InstrumentDealDetailModel deal, InstrumentQuoteModel quote);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int rowHeight = 26;
    QFont titleFont;
    QFont rowFont;
    QFont timeFont;
    QColor textColor{255, 255, 255};
    QuoteTraderDetailMainView *mainView;
};
