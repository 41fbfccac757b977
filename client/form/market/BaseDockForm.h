#pragma once

#include "form/market/StackedWidgetShowType.h"

#include <qtadvanceddocking/DockWidget.h>

#include <QPointer>
#include <QString>

class BaseForm;

// The dock window of the market workspace: holds one BaseForm, forwards its
// signals and titles itself by market. It owns its content. GUI thread only.
class BaseDockForm : public ads::CDockWidget
{
    Q_OBJECT

public:
    explicit BaseDockForm(const QString &title);
    ~BaseDockForm() override;

    // Installs the content, deletes the previous one and forwards the new
    // one's signals.
    void setForm(BaseForm *newForm);
    // Titles the dock by the market the content returns to for the
    // instrument; returns that market, or 4 without content.
    int setMarketTitle(QString instrumentId);

    // Read directly by the workspace; null until setForm.
    BaseForm *form = nullptr;

signals:
    void openWidget(Qt::Orientation orientation);
    void changeWidget(StackedWidgetShowType type);
    void instrumentChange(QString instrumentId);
    void isConnectChange(bool linked);
    void formTypeChange(StackedWidgetShowType type, int period, bool showNow);
    void needBackQuote(QString instrumentId);
    void shownInstrumentChanged(QString instrumentId);
};
