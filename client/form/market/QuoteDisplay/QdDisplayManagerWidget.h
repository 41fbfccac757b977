#pragma once

#include "form/market/QuoteDisplay/QdBarMerger.h"
#include "form/market/QuoteDisplay/QdChartDrawingLists.h"
#include "form/market/QuoteDisplay/QdChartMenus.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidgetClass.h"
#include "form/market/StackedWidgetShowType.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/InstrumentDealDetailModel.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/ProductModel.h"
#include "model/sinalKlineData.h"
#include "quotedisplay/QdDrawToolType.h"
#include "quotedisplay/QdNeedDataArgs.h"

#include <QWidget>

#include <functional>
#include <memory>

class QMouseEvent;
class QResizeEvent;
class QMenu;
class QdChartDataSource;
class QdChartFiller;
class QdChartKeys;
class QdChartLiveFeed;
class QdChartLoads;
class QdChartOrderMode;
class QdChartPages;
class QdChartRegistration;
class QdChartSidePanel;
class QuoteRegistrar;
class TraderDataManager;

namespace QuoteDisplay {
class QdBarList;
class QdBarWidgetControl;
class QdTimeScale;
}

// The chart window of one instrument: a K-line page and a time-share page
// sharing one time scale, beside a panel with the quote snapshot, the compact
// order panel and the time-and-sales list. It draws the current account's
// positions and working orders as lines, as an account listener of the
// trader-data manager.
//
// The window shows an instrument and keeps what it shows; each concern
// behind it is a part of its own: the pages (QdChartPages), the side panel
// (QdChartSidePanel), the registration for pushes (QdChartRegistration), the
// live merge (QdChartLiveFeed), the reads (QdChartLoads) and what they put on
// the charts (QdChartFiller), the keys and paging (QdChartKeys), order mode
// (QdChartOrderMode), the menus (QdChartMenus) and the drawing lists
// (QdChartDrawingLists).
//
// Threads: everything runs on the GUI thread except the listener link's
// handlers (market-data thread; they hand copies of the pushes to the GUI
// thread, where the window emits its push signals), the registrations (one
// queue on the global pool) and the loads (global pool tasks that work on
// copies and hand value records back). Copies cross through
// QdThreadHandoff, whose receiver the window is (drainHandoff).
class QdDisplayManagerWidget : public QWidget, public ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    // What the window reaches the outside through; tests replace them.
    struct Services
    {
        std::shared_ptr<QuoteRegistrar> registrar;
        std::shared_ptr<QdChartDataSource> source;
        // Null stands for the process-wide one (a braced Services{} leaves
        // it null).
        TraderDataManager *traders;
    };

    explicit QdDisplayManagerWidget(QWidget *parent = nullptr, Services services = {});
    ~QdDisplayManagerWidget() override;

    // kLineType in minutes, -1 (or 0 and below) keeps the period; showType 2
    // shows the K-line page, 3 the time-share page, others keep the page.
    void SetInstrument(InstrumentModel instrument, int kLineType, int showType, bool fromNavigation);
    void NoRegistMarket();
    void refreshWidget();
    void needBars(QuoteDisplay::QdNeedDataArgs &request);

    QuoteDisplay::QdBarWidgetControl *currentControl() const;
    bool canDraw() const;
    void reloadDrawObjects();
    bool isCreatingDrawObject() const;

    const InstrumentModel &currentInstrument() const { return instrument; }
    int currentKLineType() const { return kLineType; }
    const InstrumentQuoteModel &currentQuote() const;
    QuoteDisplay::QdBarWidgetControl *kLineChart() const;
    QuoteDisplay::QdBarWidgetControl *trendChart() const;
    const std::shared_ptr<QuoteDisplay::QdBarList> &kLineList() const { return kLineBars; }
    const std::shared_ptr<QuoteDisplay::QdBarList> &trendList() const { return trendBars; }
    const std::shared_ptr<QuoteDisplay::QdTimeScale> &sharedTimeScale() const { return timeScale; }
    // The chart of the instrument on show is still being read.
    bool isLoading() const;
    // Navigation keys wait to be handled in one run.
    bool keysPending() const;
    // The chart of the instrument in the current period has been read ahead
    // and would show at once.
    bool isReadAhead(const QString &instrumentId) const;
    QMenu *menu() const;

    void setPaneCount(int count);
    // The link state as the workspace restores it; unlike a click on the
    // link button it emits nothing.
    void setLinkState(bool linked);
    bool linked() const;
    // Showing the compact order panel refreshes its volume captions.
    void setMiniOrderHidden(bool hidden);
    bool miniOrderHidden() const;
    void deleteDrawing();
    void deleteAllDrawings();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Shows a failure box; tests replace it, as the box is modal.
    using CriticalBox = QdChartMenus::CriticalBox;
    void setCriticalBox(CriticalBox box);

    void traderStatusChanged(TraderData *account, TraderStatus status) override;
    void positionChanged(TraderData *account, const QList<LOCInvestorPositionModel> &,
                         TraderDataManagerTypes::PositionChangeType) override;
    void orderChanged(TraderData *account, const QList<LOCOrderModel> &,
                      TraderDataManagerTypes::OrderChangeType) override;
    void orderAction(TraderData *account, const LOCOrderModel &) override;
    // Yesterday's orders leave the account with the day.
    void tradingDayChanged(TraderData *account, const QString &tradingDay) override;
    void accountSelectedChanged(TraderData *account, bool selected) override;
    void currentAccountChanged(TraderData *account, bool current) override;

signals:
    void kLinePushed(sinalKlineData bar);
    void simpleQuotePushed(InstrumentQuoteModel quote);
    void positionLineChanged(TraderData *account, TraderStatus status);
    void orderLineChanged(TraderData *account, TraderStatus status);
    void controlUpdate(int which);
    void formTypeChange(StackedWidgetShowType type, int value, bool flag);
    void isConnectChange(bool linked);
    void instrumentDealDetailChanged(InstrumentDealDetailModel deal, InstrumentQuoteModel quote);
    void backQuoteForm(QString instrumentId);
    void openWidget(Qt::Orientation orientation);
    void closeWidget();
    void drawToolChanged(QuoteDisplay::QdDrawToolType tool);
    // PageUp or PageDown moved the window to another instrument.
    void navigatedTo(QString instrumentId);
public slots:
    void on_showOrHideBtn_clicked();

protected:
    // A right press beside the charts (the right panel) stops here: the
    // form's menu opens once, from the context-menu event of the click.
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    // Runs what the pool and the market-data thread handed over.
    void drainHandoff();

private:
    void buildParts();
    void connectSignals();
    // The panel names a new instrument at once, with no quote of the one
    // before.
    void forgetQuote();
    bool isCurrentAccount(const TraderData *account) const;
    // The instrument's (PriceText).
    int priceDecimals() const;

    QdDisplayManagerWidgetClass ui;
    Services services;
    InstrumentModel instrument;
    ProductModel product;
    int kLineType = 5;
    // Shared with the charts, the merger, the loads and the filler.
    std::shared_ptr<QuoteDisplay::QdTimeScale> timeScale;
    std::shared_ptr<QuoteDisplay::QdBarList> kLineBars;
    std::shared_ptr<QuoteDisplay::QdBarList> trendBars;
    QdBarMerger merger;
    QdChartDrawingLists drawings;
    std::unique_ptr<QdChartPages> pages;
    std::unique_ptr<QdChartSidePanel> sidePanel;
    std::unique_ptr<QdChartOrderMode> orderMode;
    std::unique_ptr<QdChartLiveFeed> live;
    std::unique_ptr<QdChartFiller> filler;
    std::unique_ptr<QdChartLoads> loads;
    std::unique_ptr<QdChartRegistration> registration;
    std::unique_ptr<QdChartMenus> menus;
    std::unique_ptr<QdChartKeys> keys;
};
