#pragma once

#include <QString>

// An entry the trader made that no order goes out with: the title and text
// of the message that tells the trader which field to mend.
struct OrderInputRefusal
{
    QString title;
    QString text;
};
