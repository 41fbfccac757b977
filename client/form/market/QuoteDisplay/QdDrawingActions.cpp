/*
 * Drawing commands that work on the chart passed in and keep no state of their own. Each returns
 * false without a repaint when there is nothing to change or the change is refused, and otherwise
 * calls updateData before returning true.
 */
#include "form/market/QuoteDisplay/QdDrawingActions.h"

#include "quotedisplay/QdDrawObjectParam.h"
#include "quotedisplay/QdDrawParamDialog.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"

using QuoteDisplay::QdQuoteDisplayWidget;

bool QdDrawingActions::edit(QdQuoteDisplayWidget &chart, char decimals, QWidget *parent, const Refusal &refuse)
{
    QuoteDisplay::QdDrawObjectParam param;
    if (!chart.getSelectedDrawObject(param))
        return false;
    QuoteDisplay::QdDrawParamDialog dialog(param, decimals, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The accepted values reach the chart only here; a cancelled dialog has already returned, so
    // refuse is called just for values the chart rejects.
    if (!chart.setSelectedDrawObject(dialog.param)) {
        refuse(QStringLiteral("错误"), QStringLiteral("绘图参数无效，请检查两个锚点设置"));
        return false;
    }
    chart.updateData();
    return true;
}

bool QdDrawingActions::toggleLock(QdQuoteDisplayWidget &chart)
{
    if (!chart.hasSelectedDrawObject())
        return false;
    chart.setSelectedDrawObjectLocked(!chart.isSelectedDrawObjectLocked());
    chart.updateData();
    return true;
}

bool QdDrawingActions::deleteSelected(QdQuoteDisplayWidget &chart)
{
    if (!chart.deleteSelectedDrawObject())
        return false;
    chart.updateData();
    return true;
}

bool QdDrawingActions::deleteUnlocked(QdQuoteDisplayWidget &chart)
{
    if (chart.deleteUnlockedDrawObjects() == 0)
        return false;
    chart.updateData();
    return true;
}
