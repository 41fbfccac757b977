#pragma once

#include <functional>

class InstrumentModel;
class InstrumentQuoteModel;
class QWidget;

// The compact order panel that a chart window embeds. The order-entry layer
// sits above the market views, so it installs a factory at start-up; without
// one the window keeps an empty placeholder. The panel's widget belongs to
// the window through Qt parenthood. GUI thread only.
class QdMiniOrderPanel
{
public:
    using Factory = std::function<QdMiniOrderPanel *(QWidget *parent)>;

    static void setFactory(Factory factory);
    // Null without a factory.
    static QdMiniOrderPanel *create(QWidget *parent);

    virtual QWidget *widget() = 0;
    virtual void setCurrentInstrument(const InstrumentModel &instrument) = 0;
    virtual void setCurrentQuote(const InstrumentQuoteModel &quote) = 0;
    virtual void updateCloseVolumeLabels() = 0;
    virtual void updateOpenVolumeLabels() = 0;

protected:
    // Deleted with its widget, never through this interface.
    ~QdMiniOrderPanel() = default;
};
