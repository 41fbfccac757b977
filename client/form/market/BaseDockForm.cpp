#include "form/market/BaseDockForm.h"

#include "form/market/BaseForm.h"

#include <qtadvanceddocking/DockWidgetTab.h>

BaseDockForm::BaseDockForm(const QString &title)
    : ads::CDockWidget(title, nullptr)
{
}

BaseDockForm::~BaseDockForm()
{
    // The docking library parents a dock's tab only when the dock joins a
    // dock area; the tab of a dock that never did would be left behind.
    if (tabWidget() && !tabWidget()->parent())
        delete tabWidget();
}

void BaseDockForm::setForm(BaseForm *newForm)
{
    QWidget *previous = widget();
    setWidget(newForm, ads::CDockWidget::AutoScrollArea);
    form = newForm;
    // The dock's scroll area (when it made one) has released the old content.
    // It may be the sender of the signal being handled (a navigation pane
    // asking for a quote list), so it goes later; its signals stop now.
    if (previous && previous != newForm) {
        disconnect(previous, nullptr, this, nullptr);
        if (auto *oldForm = qobject_cast<BaseForm *>(previous))
            disconnect(oldForm, &BaseForm::closeWidget, oldForm, nullptr);
        previous->hide();
        previous->deleteLater();
    }
    if (!newForm)
        return;
    connect(newForm, &BaseForm::openWidget, this, &BaseDockForm::openWidget);
    connect(newForm, &BaseForm::changeWidget, this, &BaseDockForm::changeWidget);
    connect(newForm, &BaseForm::instrumentChange, this, &BaseDockForm::instrumentChange);
    connect(newForm, &BaseForm::isConnectChange, this, &BaseDockForm::isConnectChange);
    connect(newForm, &BaseForm::formTypeChange, this, &BaseDockForm::formTypeChange);
    connect(newForm, &BaseForm::needBackQuote, this, &BaseDockForm::needBackQuote);
    connect(newForm, &BaseForm::shownInstrumentChanged, this, &BaseDockForm::shownInstrumentChanged);
    connect(newForm, &BaseForm::closeWidget, newForm, [this] { closeDockWidget(); });
}

int BaseDockForm::setMarketTitle(QString instrumentId)
{
    if (!form)
        return StackedWidgetShowType_None;
    const int market = form->backQuote(instrumentId);
    switch (market) {
    case StackedWidgetShowType_FuturesQuote:
        setWindowTitle(tr("期货"));
        break;
    case StackedWidgetShowType_OptionQuote:
        setWindowTitle(tr("期权"));
        break;
    case StackedWidgetShowType_OuterQuote:
        setWindowTitle(tr("外盘"));
        break;
    default:
        break;
    }
    return market;
}
