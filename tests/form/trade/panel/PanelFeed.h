#pragma once

#include "form/trade/panel/PositionPanelWidget.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"

#include <QString>

// Hands the positions of the selected accounts to the position panel, as
// the trading window does; given an instrument, only that instrument's.
class PanelFeed : public ITraderDataSingleAccountListener
{
public:
    explicit PanelFeed(PositionPanelWidget *panel, QString instrumentId = QString())
        : panel(panel)
        , instrumentId(std::move(instrumentId))
    {
    }

    void positionChanged(TraderData *data, const QList<LOCInvestorPositionModel> &positions,
                         TraderDataManagerTypes::PositionChangeType type) override
    {
        if (!data->account.selected)
            return;
        QList<LOCInvestorPositionModel> shown;
        for (const LOCInvestorPositionModel &p : positions) {
            if (instrumentId.isEmpty() || p.instrumentId == instrumentId)
                shown << p;
        }
        panel->updatePositions(shown, type);
    }

private:
    PositionPanelWidget *panel;
    const QString instrumentId;
};
