#pragma once

#include "form/market/TraderDetailViewBase.h"
#include "model/InstrumentDealDetailModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/PriceText.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QVector>

#include <array>

// The time-and-sales list of one instrument: time, price, volume, change of
// open interest and nature of every pushed deal, latest at the bottom while
// following; a double-click on a line pauses and resumes following. The list
// keeps the latest kMaxDeals deals, enough to scroll back through a busy
// contract's day without growing for the life of a chart. GUI thread only.
class QuoteTraderDetailMainView : public TraderDetailViewBase
{
    Q_OBJECT

public:
    static const int kMaxDeals = 60000;

    struct ColumnCell
    {
        int columnId;
        QRect rect;
        QString title;
    };
    struct PaintCell
    {
        int position;
        int columnId;
        QRect rect;
        QString title;
    };

    explicit QuoteTraderDetailMainView(QWidget *host);

    // The first deal after construction or a clear also stores the quote
    // and its instrument's price decimals.
    void addDeal(const InstrumentDealDetailModel &deal, const InstrumentQuoteModel &quote);
    void clearDeals();

    void resizeView() override;
    void paintView(QPainter *painter) override;
    bool mousePressAt(int x, int y) override;
    bool mouseDoubleClickAt(int x, int y) override;
    void wheelAt(int degrees) override;

    static QString natureText(int property);

    QFont titleFont;
    QFont rowFont;
    QFont timeFont;
    QColor textColor;
    QColor upColor{255, 0, 0};
    QColor downColor{85, 255, 0};
    int rowHeight = 0;
    QVector<ColumnCell> columnCells;
    QList<InstrumentDealDetailModel> deals;
    std::array<int, 5> columnIds{{0, 1, 2, 3, 4}};
    QMap<int, QString> columnTitles;
    int firstColumn = 0;
    QVector<PaintCell> paintCells;
    int selectedRow = -1;
    int firstRow = 0;
    QRect headerRect;
    QRect bodyRect;
    int rowCapacity = 0;
    bool paused = false;
    InstrumentQuoteModel quote;
    int priceDecimals = PriceText::kUnknownDecimals;

private:
    void layoutColumns();
    void copyPaintCells();
    void scrollToLatest();
    void paintRows(QPainter *painter);
    void dropOldestDeals();
    QString cellText(const InstrumentDealDetailModel &deal, int columnId) const;
    QColor cellColour(const InstrumentDealDetailModel &deal, int columnId) const;
};
