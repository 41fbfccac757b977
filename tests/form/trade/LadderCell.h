#pragma once

#include "custom/orderview/ClickPriceOrderListMainView.h"
#include "custom/orderview/ClickPriceOrderListView.h"
#include "form/trade/ClickPriceInputForm.h"

#include <QPoint>

#include <gtest/gtest.h>

// Where the trader clicks into the ladder of a click-price window: the
// centre of the buy or sell cell of the first row of that type (3 the best
// bid's, 4 the best ask's), in the ladder's coordinates.
inline QPoint ladderCell(const ClickPriceInputForm &window, int rowType, bool buy)
{
    const ClickPriceOrderListMainView *view = window.ladder->mainView;
    int index = -1;
    for (int i = 0; i < window.ladder->rows.size() && index < 0; ++i) {
        if (window.ladder->rows.at(i).rowType == rowType)
            index = i;
    }
    EXPECT_GE(index, view->firstVisibleRow);
    const int y = view->rowsRect.top() + (index - view->firstVisibleRow) * view->rowHeight + view->rowHeight / 2;
    return {buy ? view->area.left() + 5 : view->area.right() - 5, y};
}
