#pragma once

#include <QString>

class QAction;
class QPushButton;

// One entry of a category button bar. A value starting with "select" makes
// the entry a product and contract selector whose mode is the whole value.
struct QuoteButtonItem
{
    QString text;
    QString value;
    // Set by the bar when it builds the entry; null for a selector entry.
    QPushButton *button = nullptr;
    QAction *action = nullptr;
};
