#pragma once

#include "model/AutoStopDetail.h"

#include <QMap>
#include <QMetaType>
#include <QString>

// The automatic stop settings, stored as JSON in the single LocalAutoStopLoss
// row.
class AutoStopLossModel
{
public:
    // Key: autoStopCode, the product or instrument code the setting applies to.
    QMap<QString, AutoStopDetail> details;
};

Q_DECLARE_METATYPE(AutoStopLossModel)
