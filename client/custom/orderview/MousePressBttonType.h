#pragma once

#include <QMetaType>

// The mouse button of a ladder press.
enum MousePressBttonType : int {
    MousePressBttonType_Left = 0,
    MousePressBttonType_Right = 1,
};
Q_DECLARE_METATYPE(MousePressBttonType)
