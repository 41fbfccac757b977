/*
 * Builds the chart window from its parts and carries data and control between them. Pushes arrive
 * on the market-data thread, are posted to the GUI thread, come out as the window's own signals
 * and are merged by the live feed; loads come back through the filler, which puts them on the
 * charts. The parts share one time scale and two bar lists, and ask the window for the instrument,
 * period and decimals at the moment they need them. SetInstrument changes what is shown,
 * refreshWidget reloads it, and NoRegistMarket empties the window.
 */
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"

#include "form/market/MarketQuoteRegistrar.h"
#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "form/market/QuoteDisplay/QdChartFiller.h"
#include "form/market/QuoteDisplay/QdChartKeys.h"
#include "form/market/QuoteDisplay/QdChartLiveFeed.h"
#include "form/market/QuoteDisplay/QdChartLoads.h"
#include "form/market/QuoteDisplay/QdChartOrderMode.h"
#include "form/market/QuoteDisplay/QdChartPages.h"
#include "form/market/QuoteDisplay/QdChartRegistration.h"
#include "form/market/QuoteDisplay/QdChartSidePanel.h"
#include "form/market/QuoteDisplay/QdThreadHandoff.h"
#include "form/market/QuoteDisplay/QdTradingLines.h"
#include "form/market/QuoteTraderDetailListView.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/TraderDataManager.h"
#include "model/PriceText.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"
#include "quotedisplay/QdQuoteDisplayWidgetClass.h"
#include "quotedisplay/QdTimeScale.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>

using namespace QuoteDisplay;

// The merger takes the time scale and both lists, so these must be declared before it in the
// class: members are initialised in the order of declaration, not in the order written here.
QdDisplayManagerWidget::QdDisplayManagerWidget(QWidget *parent, Services given)
    : QWidget(parent), services(std::move(given)), timeScale(QdTimeScale::Create()),
      kLineBars(std::make_shared<QdBarList>()), trendBars(std::make_shared<QdBarList>()),
      merger(timeScale, kLineBars, trendBars)
{
    // The pushes cross from the market-data thread as queued copies.
    qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
    qRegisterMetaType<sinalKlineData>("sinalKlineData");
    qRegisterMetaType<InstrumentDealDetailModel>("InstrumentDealDetailModel");
    // Each service is replaced on its own when null, so a caller may hand in just one of them and
    // get the usual ones for the rest.
    if (!services.registrar)
        services.registrar = std::make_shared<MarketQuoteRegistrar>();
    if (!services.source)
        services.source = std::make_shared<QdChartDataSource>();
    if (!services.traders)
        services.traders = TraderDataManager::instance();
    ui.setupUi(this);
    // The order matters: the parts take widgets that setupUi makes, connectSignals uses the parts,
    // and the account listener is added last so that its calls find the window complete.
    buildParts();
    connectSignals();
    services.traders->addSingleAccountListener(this);
}

// Each part is handed what it calls of the window as functions; none
// reaches another part through the window.
void QdDisplayManagerWidget::buildParts()
{
    // The pages come first because order mode, the live feed, the filler, the menus and the keys
    // take a reference to them. The filler also needs the live feed, and the keys need order mode.
    // The lambdas look the members up only when called, so they may name parts built further down.
    pages = std::make_unique<QdChartPages>(this, ui.stackedWidget, timeScale, kLineBars, trendBars,
                                           [this](QdNeedDataArgs &request) { needBars(request); });
    sidePanel = std::make_unique<QdChartSidePanel>(this, ui);
    orderMode = std::make_unique<QdChartOrderMode>(ui.btnTest, *pages);
    live = std::make_unique<QdChartLiveFeed>(merger, this, *pages, [this](const InstrumentQuoteModel &quote) {
        sidePanel->updateQuote(instrument.instrumentID, quote, priceDecimals());
    });
    // The filler gets the instrument, period and decimals through a function, so it sees the
    // values of the moment it asks and not those of construction.
    filler = std::make_unique<QdChartFiller>(
        timeScale, kLineBars, trendBars, merger, *pages, *live,
        QdChartFiller::Host{[this] { return QdChartFiller::Shown{instrument, kLineType, priceDecimals()}; },
                            [this] { reloadDrawObjects(); },
                            [this](const InstrumentQuoteModel &quote) {
                                sidePanel->showQuote(instrument.instrumentID, quote, priceDecimals());
                            }});
    loads = std::make_unique<QdChartLoads>(
        services.source, this, timeScale, kLineBars,
        QdChartLoads::Host{[this](const QdChartLoad::Result &loaded) { filler->apply(loaded); },
                           [this](const QdHistoryLoader::Result &result, bool current) {
                               filler->addHistory(result, current);
                           },
                           [this] {
                               // Neighbours are read ahead only while the window is visible. The
                               // keys part is built after the loads, so this function must not be
                               // called before buildParts is done.
                               if (isVisible())
                                   loads->readAhead(keys->neighbours(), kLineType);
                           },
                           [this] {
                               // The cast is unchecked and relies on the K-line control's widget
                               // being a QdQuoteDisplayWidgetClass.
                               auto *chart = static_cast<QdQuoteDisplayWidgetClass *>(pages->kLine()->getWidget());
                               return chart->getView().capacity().visible;
                           }});
    // The link hands copies over while it is attached, so the window is
    // alive when they are posted; the window drops what is still queued
    // when it goes.
    registration = std::make_unique<QdChartRegistration>(services.registrar, QdChartListenerLink::Handlers{
        [this](const InstrumentQuoteModel &quote) {
            QdThreadHandoff::post(this, [this, quote] { emit simpleQuotePushed(quote); });
        },
        [this](const sinalKlineData &bar) {
            QdThreadHandoff::post(this, [this, bar] { emit kLinePushed(bar); });
        },
        [this](const InstrumentDealDetailModel &deal) {
            QdThreadHandoff::post(this, [this, deal] {
                // The test runs on the GUI thread when the post is delivered, not when the deal
                // arrives. A deal queued before a change of instrument is dropped instead of
                // landing in the next one's list.
                if (deal.instrumentID == instrument.instrumentID)
                    emit instrumentDealDetailChanged(deal, live->quote());
            });
        }});
    menus = std::make_unique<QdChartMenus>(
        this, *pages,
        QdChartMenus::Host{[this] { return instrument.instrumentID; }, [this] { return priceDecimals(); },
                           [this] { return canDraw(); },
                           [this](Qt::Orientation orientation) { emit openWidget(orientation); },
                           [this] { emit closeWidget(); }});
    keys = std::make_unique<QdChartKeys>(
        *pages, *orderMode,
        QdChartKeys::Host{[this] { return instrument.instrumentID; },
                          [this](const InstrumentModel &next, int showType) {
                              // The period stays as it is, and true marks the call as navigation
                              // so that the key list is not rebuilt. The signal follows once the
                              // window already names the new instrument.
                              SetInstrument(next, kLineType, showType, true);
                              emit navigatedTo(instrument.instrumentID);
                          },
                          [this](const QString &instrumentId) { emit backQuoteForm(instrumentId); }});
}

void QdDisplayManagerWidget::connectSignals()
{
    // Both charts get the same connections. The order answer also carries its control, so order
    // mode knows which chart it came from.
    for (QdBarWidgetControl *control : {pages->kLine(), pages->trend()}) {
        control->getWidget()->installEventFilter(this);
        connect(control->getWidget(), &QdQuoteDisplayWidget::drawToolChanged, this,
                &QdDisplayManagerWidget::drawToolChanged);
        connect(control->getWidget(), &QdQuoteDisplayWidget::signalOrder, this,
                [this, control](bool placed, double price) { orderMode->answered(control, placed, price); });
    }
    ui.containerWdget->installEventFilter(this);
    connect(this, &QdDisplayManagerWidget::instrumentDealDetailChanged, sidePanel->dealList(),
            &QuoteTraderDetailListView::instrumentDealDetailChanged);
    // The time-share page is filled only when it has bars; with an empty list neither branch runs.
    // The redraw, the drawing list and the menu state are brought up to date on each page change,
    // since the drawing list depends on the page.
    connect(ui.stackedWidget, &QStackedWidget::currentChanged, this, [this](int page) {
        if (page == 1 && trendBars->getCount() > 0) {
            filler->showTrendDay();
        } else if (page != 1) {
            pages->kLine()->updateData();
        }
        live->applyRedraw();
        reloadDrawObjects();
        menus->updateState();
    });
    // The instrument is passed at delivery, so the live feed can compare a queued push with what
    // is on show now.
    connect(this, &QdDisplayManagerWidget::kLinePushed, this,
            [this](const sinalKlineData &bar) { live->mergeKLine(instrument.instrumentID, bar); });
    connect(this, &QdDisplayManagerWidget::simpleQuotePushed, this,
            [this](const InstrumentQuoteModel &quote) { live->mergeQuote(instrument.instrumentID, quote); });
    connect(this, &QdDisplayManagerWidget::controlUpdate, this, [this](int which) { pages->update(which); });
    // A window without an instrument has nothing to reload and ignores the request.
    connect(MarketManager::instance(), &MarketManager::signalNeedRefreshQd, this, [this] {
        if (!instrument.instrumentID.isEmpty())
            refreshWidget();
    });
    connect(this, &QdDisplayManagerWidget::positionLineChanged, this, [this](TraderData *account, TraderStatus status) {
        pages->showPositionLines(QdTradingLines::positionLines(*account, status, instrument.instrumentID, priceDecimals()));
    });
    connect(this, &QdDisplayManagerWidget::orderLineChanged, this, [this](TraderData *account, TraderStatus status) {
        pages->showOrderLines(QdTradingLines::orderLines(*account, status, instrument.instrumentID, priceDecimals()));
    });
    connect(ui.btnTest, &QPushButton::clicked, this, [this] { orderMode->buttonClicked(); });
    // A click is announced through the signal, while setLinkState changes the button silently; a
    // window set from outside therefore does not answer with a signal of its own.
    connect(ui.btnConnect, &QPushButton::clicked, this, [this] { emit isConnectChange(sidePanel->toggleLink()); });
    connect(ui.showOrHideBtn, &QPushButton::clicked, this, &QdDisplayManagerWidget::on_showOrHideBtn_clicked);
}

// The sources of calls are shut before the queue is dropped: were forget to run first, a push or
// load still under way could post another call that holds this window. NoRegistMarket returns
// early for an empty window, so the steps after it must not rely on it. The parts are destroyed
// after this body, in reverse order of declaration, with the keys first.
QdDisplayManagerWidget::~QdDisplayManagerWidget()
{
    NoRegistMarket();
    services.traders->removeSingleAccountListener(this);
    registration->detach();
    loads->cancel();
    loads->detach();
    QdThreadHandoff::forget(this);
}

void QdDisplayManagerWidget::drainHandoff()
{
    // The whole queue is drained inside one batch of the live feed, so pushes that piled up are
    // handled together.
    live->mergeBatch([this] { QdThreadHandoff::drain(this); });
}

QdBarWidgetControl *QdDisplayManagerWidget::currentControl() const
{
    return pages->current();
}

const InstrumentQuoteModel &QdDisplayManagerWidget::currentQuote() const
{
    return live->quote();
}

QdBarWidgetControl *QdDisplayManagerWidget::kLineChart() const
{
    return pages->kLine();
}

QdBarWidgetControl *QdDisplayManagerWidget::trendChart() const
{
    return pages->trend();
}

bool QdDisplayManagerWidget::canDraw() const
{
    return !instrument.instrumentID.isEmpty() && currentControl();
}

bool QdDisplayManagerWidget::isCreatingDrawObject() const
{
    QdBarWidgetControl *control = currentControl();
    return control && control->getWidget()->isCreatingDrawObject();
}

// The list is chosen by instrument, page and period, so this must be called again when one of them
// changes. An empty window gets a null list, which takes the drawings off the chart.
void QdDisplayManagerWidget::reloadDrawObjects()
{
    QdBarWidgetControl *control = currentControl();
    if (!control)
        return;
    if (instrument.instrumentID.isEmpty()) {
        control->getWidget()->setDrawObjects(nullptr);
        return;
    }
    control->getWidget()->setDrawObjects(drawings.listFor(instrument.instrumentID, pages->page() == 0, kLineType));
}

int QdDisplayManagerWidget::priceDecimals() const
{
    return PriceText::decimals(instrument, product);
}

bool QdDisplayManagerWidget::isLoading() const
{
    return loads->running();
}

bool QdDisplayManagerWidget::keysPending() const
{
    return keys->pending();
}

bool QdDisplayManagerWidget::isReadAhead(const QString &instrumentId) const
{
    // The answer holds for the current period only; a chart read ahead in another period does not
    // count.
    return loads->readAheadOf(instrumentId, kLineType) != nullptr;
}

// Sets the page, the instrument and the period, moves the registration if the instrument changed,
// and starts a load. Choosing the same instrument and period again returns early, after the page,
// the key list and the drawings have been set.
void QdDisplayManagerWidget::SetInstrument(InstrumentModel shown, int period, int showType,
                                           bool fromNavigation)
{
    // A running history task is cancelled by the reload below; choosing the
    // chart on show again keeps it, as nothing would ask for its bars again.
    if (showType == 3)
        pages->showPage(1);
    else if (showType == 2)
        pages->showPage(0);
    // The old instrument is copied before it is overwritten, as the comparison and the change of
    // registration below need its id.
    const InstrumentModel previous = instrument;
    instrument = shown;
    // Paging keeps the list it is moving through; any other choice of instrument sets the list
    // that contains it.
    if (!fromNavigation)
        keys->setList(MarketInstrumentManager::instance()->getInstrumentListContaining(shown.instrumentID));
    bool found = false;
    const ProductModel known = MarketProductManager::instance()->getProductModel(shown, &found);
    if (found)
        product = known;

    const QString newId = shown.instrumentID;
    if (!previous.instrumentID.isEmpty()) {
        // With a 5-minute chart on show, a call for the same instrument with 5 or -1 ends here.
        // With 15 it goes on and reloads, but keeps the quote and the registration. With 0 it also
        // reloads, though the period stays 5.
        if (previous.instrumentID == newId && (period == kLineType || period == -1)) {
            reloadDrawObjects();
            return;
        }
        if (period != kLineType && period > 0)
            kLineType = period;
        if (previous.instrumentID != newId) {
            // The instrument and the period are already the new ones here, as forgetQuote uses
            // both to look for a chart read ahead.
            forgetQuote();
            registration->show(newId, previous.instrumentID);
        }
    } else {
        if (period != kLineType && period > 0)
            kLineType = period;
        forgetQuote();
        // The empty id says that no earlier instrument has to be given up.
        registration->show(newId, QString());
    }
    // The merger and the loads learn the new period and instrument before refreshWidget starts the
    // load.
    merger.setKLineType(kLineType);
    loads->show(instrument, kLineType);
    // Drawings made before the day load answers land in the new list.
    reloadDrawObjects();
    // The position and order lines belong to the chart shown before, so they are taken off before
    // the reload.
    pages->clearLines();
    services.traders->setCurrentAccount(QString(), false);
    refreshWidget();
    // A chart read ahead shows at once; the load just started replaces it.
    if (const QdChartLoads::LoadResult ahead = loads->readAheadOf(newId, kLineType))
        filler->apply(*ahead);
}

void QdDisplayManagerWidget::forgetQuote()
{
    // The panel names the new instrument at once and shows "-" until its
    // own quote arrives; nothing of the previous one is left to mix in. A
    // chart read ahead brings its quote at once: the panel is not restyled
    // twice.
    live->setQuote(InstrumentQuoteModel());
    if (loads->readAheadOf(instrument.instrumentID, kLineType))
        return;
    sidePanel->showNoQuote(instrument.instrumentID, priceDecimals());
}

// Gives up the instrument and empties both charts and the deal list. A second call does nothing,
// because the first leaves the id empty; the destructor can therefore call it at any time.
void QdDisplayManagerWidget::NoRegistMarket()
{
    if (instrument.instrumentID.isEmpty())
        return;
    loads->release();
    // The registration is released by id, so this must come before the instrument is reset below.
    registration->release(instrument.instrumentID);
    if (pages->page() == 1)
        pages->showPage(0);
    // This has to follow the page switch: a page change runs the handler that attaches the drawing
    // list again, and the instrument is still named at that point.
    pages->kLine()->getWidget()->setDrawObjects(nullptr);
    instrument = InstrumentModel();
    // Telling the loads about the empty instrument keeps them in step with the window.
    loads->show(instrument, kLineType);
    filler->clear();
    pages->clearLines();
    pages->trend()->updateData();
    sidePanel->clearDeals();
}

// Reloads the instrument and period on show. The old task, the live state, the bars and the deals
// are dealt with first and the load starts last, so nothing of the old chart is cleared after the
// new load has begun.
void QdDisplayManagerWidget::refreshWidget()
{
    // The bars of a task still out belong to the load being replaced; the
    // chart's next request is asked again once that task has ended.
    loads->cancel();
    live->restart();
    // The charts are redrawn only when the filler reports that it cleared them.
    if (filler->clearLoaded()) {
        pages->kLine()->updateData();
        pages->trend()->updateData();
    }
    // The deals of an instrument without sessions were kept too, and read
    // as the next one's.
    sidePanel->clearDeals();
    sidePanel->showInstrument(instrument);
    loads->load(instrument, kLineType);
}

void QdDisplayManagerWidget::needBars(QdNeedDataArgs &request)
{
    loads->need(request);
}

void QdDisplayManagerWidget::on_showOrHideBtn_clicked()
{
    sidePanel->togglePanel();
}

void QdDisplayManagerWidget::setLinkState(bool linked)
{
    sidePanel->setLinkState(linked);
}

bool QdDisplayManagerWidget::linked() const
{
    return sidePanel->linked();
}

// The base class handles the event first, then the panel is fitted to the new height.
void QdDisplayManagerWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sidePanel->fitToHeight();
}

void QdDisplayManagerWidget::setMiniOrderHidden(bool hidden)
{
    sidePanel->setMiniOrderHidden(hidden);
}

bool QdDisplayManagerWidget::miniOrderHidden() const
{
    return sidePanel->miniOrderHidden();
}

// The box is passed on to the menus, which exist once the constructor is done, so it can be
// replaced right after construction.
void QdDisplayManagerWidget::setCriticalBox(CriticalBox box)
{
    menus->setCriticalBox(std::move(box));
}

// Watches both chart widgets and the container. A key press from any of them goes to the keys
// part, whose answer decides whether the event stops here.
bool QdDisplayManagerWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return keys->handle(static_cast<QKeyEvent *>(event));
    // The container is not a chart and gives null here, so its mouse events go on to the base
    // class.
    QdBarWidgetControl *chart = pages->controlOf(watched);
    if (event->type() == QEvent::MouseButtonPress && chart)
        return menus->press(chart, static_cast<QMouseEvent *>(event));
    // The right press has already opened this window's menu, or only
    // cancelled a tool: the context-menu event Qt makes of the same click
    // must not reach the form, which would open its menu over ours.
    if (event->type() == QEvent::ContextMenu && chart &&
        static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Mouse) {
        setProperty("suppressContextMenuOnce", false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QdDisplayManagerWidget::mousePressEvent(QMouseEvent *event)
{
    // An accepted press is not passed to the parent widget. Other buttons keep Qt's default
    // handling.
    if (event->button() == Qt::RightButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void QdDisplayManagerWidget::setPaneCount(int count)
{
    menus->setPaneCount(count);
}

void QdDisplayManagerWidget::deleteDrawing()
{
    menus->deleteDrawing();
}

void QdDisplayManagerWidget::deleteAllDrawings()
{
    menus->deleteAllDrawings();
}

QMenu *QdDisplayManagerWidget::menu() const
{
    return menus->menu();
}

