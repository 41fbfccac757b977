#pragma once

#include <QRect>
#include <QString>

// One caption of the ladder's title strip, in host coordinates.
struct TitleItem
{
    int index = 0;
    QRect rect;
    QString text;
    QString code;
};
