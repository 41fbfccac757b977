#pragma once

#include <QString>

// State of one account row of the order confirmation dialog.
class OrderConfirmRow
{
public:
    QString accountId;
    QString accountName;
    // As requested; editing the row does not change it.
    int volume = 0;
    // Kept equal to the row's check box.
    bool included = true;
};
