#pragma once

#include "form/market/DockEntry.h"
#include "form/market/StackedWidgetShowType.h"
#include "quotedisplay/QdDrawToolType.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QStringList>

#include <functional>

class BaseDockForm;
class BaseForm;
class QAction;
class QToolBar;
class QuoteForm;

namespace ads {
class CDockManager;
class CDockWidget;
} // namespace ads

// A workspace page of the main window: up to nine docks of the docking
// library, each holding a navigation pane or a quote form, under a toolbar of
// chart periods, markets and drawing tools that act on the focused dock. It
// routes instrument choices between its panes, the trading window and the
// main window's quote list through the linked (联动) docks, and keeps its
// docks in Settings.ini. GUI thread only.
class MarketDockForm : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int maxDocks = 9;
    static constexpr int readyDelayMs = 300;

    // The navigation pane of a new dock; the shell installs its own, the
    // default is an empty placeholder pane.
    using NavigationFactory = std::function<BaseForm *()>;
    static void setNavigationFactory(NavigationFactory factory);
    // Hands an instrument to the trading window (the second argument is
    // passed on to its order-entry panel); set by the main window.
    using TradingWindowLink = std::function<void(QString instrumentId, int value)>;
    // Shows a failure box; tests replace it, as the box is modal.
    using CriticalBox = std::function<void(QWidget *parent, const QString &title, const QString &text)>;
    static void setCriticalBox(CriticalBox box);
    // The docking library's flags are process-wide: they are set once, before
    // the first dock manager; tests put the library's own back.
    static void resetDockingFlags();

    MarketDockForm(const QString &name, QWidget *parent);
    ~MarketDockForm() override;

    void restoreLayout(bool createDefault);
    void saveLayout();
    void selectInstrument(QString instrumentID);
    void linkInstrument(QString instrumentID);
    void setMiniInputHidden(bool hidden);

    QAction *action(const QString &objectName) const;
    QuoteForm *focusedQuoteForm() const;
    BaseDockForm *dock(const QString &name) const;

    ads::CDockManager *dockManager = nullptr;
    QStringList dockNames;
    QMap<QString, DockEntry> dockEntries;
    QList<ads::CDockWidget *> linkedDocks;
    TradingWindowLink inputOrderForm;
    bool isReady = false;
    QToolBar *toolBar = nullptr;

signals:
    void focused(QString name);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void onDockClosed();
    void onOpenWidget(Qt::Orientation orientation);
    void onChangeWidget(StackedWidgetShowType type);
    void onInstrumentChange(QString instrumentID);
    void onIsConnectChange(bool linked);
    void onFormTypeChange(StackedWidgetShowType type, int period, bool show);
    void onNeedBackQuote(QString instrumentID);
    void onFocusedDockWidgetChanged(ads::CDockWidget *old, ads::CDockWidget *now);

private:
    BaseDockForm *createDock(const QString &name, bool restoring);
    void addDock(BaseDockForm *dock);
    BaseDockForm *focusedDock() const;
    QuoteForm *newQuoteForm(int market, int page);
    void buildToolBar();
    void onPeriod(int period);
    void onTimeShare();
    void onBack();
    void onMarket(int market);
    void selectDrawTool(QuoteDisplay::QdDrawToolType tool);
    void cancelDrawTool();
    void updateDrawToolButtons();
    void tellTradingWindow(const QString &instrumentID);
    void moveLinkedCharts(const QString &instrumentID, ads::CDockWidget *except);
};
