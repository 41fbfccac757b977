#pragma once

#include <QString>

// Told when the user selects an item of the ladder's title strip.
class ITitleViewListener
{
public:
    virtual ~ITitleViewListener() = default;
    // code is always empty; text is the item's caption.
    virtual void titleItemClicked(const QString &code, const QString &text) = 0;
};
