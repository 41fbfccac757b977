#pragma once

#include "form/market/BaseForm.h"
#include "form/market/QuoteButtonItem.h"
#include "model/InstrumentModel.h"
#include "quotedisplay/QdDrawToolType.h"

#include <QList>
#include <QString>

class QStackedWidget;
class QdDisplayManagerWidget;
class QuoteButtonListWidget;
class QuoteTableView;

// The content of a market dock: the quote list of one market (a category
// bar, a product bar and the quote table) on page 0, the chart window of one
// instrument on page 1. Only the page on show holds quote registrations.
// GUI thread only.
class QuoteForm : public BaseForm
{
    Q_OBJECT

public:
    // market 0, 1 or 6; showType 2 or 3 opens on the chart, anything else on
    // the market's default category. The parent is not used: the dock adopts
    // the form.
    QuoteForm(int market, int showType, QWidget *parent = nullptr);
    ~QuoteForm() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showInstrument(QString instrumentID, int kLineType, StackedWidgetShowType showType) override;
    void setConnect(bool linked) override;
    int backQuote(QString instrumentID) override;
    void changeMarket(StackedWidgetShowType market) override;

    // Brings the instrument forward on the page on show.
    void selectInstrument(QString instrumentID);
    QuoteDisplay::QdDrawToolType getDrawTool() const;
    void cancelDrawTool();

    static QString defaultCategory(int market);

    QuoteTableView *tableView = nullptr;
    QList<InstrumentModel> shownInstruments;
    int market = StackedWidgetShowType_FuturesQuote;
    QString currentCategory;
    QuoteButtonListWidget *productBar = nullptr;
    QuoteButtonListWidget *categoryBar = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QdDisplayManagerWidget *chartWindow = nullptr;
    int showType = StackedWidgetShowType_None;
    int previousShowType = StackedWidgetShowType_None;

signals:
    void DrawToolChanged(QuoteDisplay::QdDrawToolType toolType);

private:
    QList<QuoteButtonItem> buildCategoryList() const;
    QList<QuoteButtonItem> buildProductList(const QString &value) const;
    QList<InstrumentModel> getCategoryInstruments(const QString &value) const;
    void onCategorySelected(QString value, bool needScoll);
    void onTableDoubleClicked();
    void onCustomInstrumentChanged();
    void hideSortIndicators();
    void refreshVisibleRows();
    void selectExchangeCategory(const QString &category, const QString &instrumentID);
    static bool isChartType(int type);
};
