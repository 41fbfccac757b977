#pragma once

#include <QString>

// One check box of a CheckBoxTableHeaderView.
class CheckBoxHeaderItem
{
public:
    // Logical section the box is drawn in.
    int column = 0;
    // Drawn beside the box; empty for a bare box.
    QString text;
    bool checked = false;
};
