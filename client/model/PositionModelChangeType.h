#pragma once

#include <QMetaType>
#include <QtGlobal>

// Position change carried by the trade engine's signals.
enum PositionModelChangeType : qint32 {
    // The whole list is sent again (new prices).
    POSITION_MODEL_CHANGE_TYPE_REFRESH = 1,
    POSITION_MODEL_CHANGE_TYPE_ADD = 2,
    POSITION_MODEL_CHANGE_TYPE_UPDATE = 3,
    POSITION_MODEL_CHANGE_TYPE_DELETE = 4,
};

Q_DECLARE_METATYPE(PositionModelChangeType)
