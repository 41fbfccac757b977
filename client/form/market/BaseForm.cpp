/*
 * Builds the pane's right-click menu, whose actions only emit signals, so opening and closing are
 * left to whoever is connected. The two market operations have defaults for panes without a quote
 * list.
 */
#include "form/market/BaseForm.h"

#include <QCursor>
#include <QMouseEvent>

BaseForm::BaseForm()
    : QWidget(nullptr)
    , contextMenu(new QMenu(this))
{
    // A QWidget subclass paints a style sheet's background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setMinimumSize(10, 10);
    contextMenu->addAction(tr("上下布局"), this, [this] { emit openWidget(Qt::Vertical); });
    contextMenu->addAction(tr("左右布局"), this, [this] { emit openWidget(Qt::Horizontal); });
    QAction *close = contextMenu->addAction(tr("关闭"), this, [this] { emit closeWidget(); });
    close->setObjectName(QStringLiteral("actionClose"));
}

int BaseForm::backQuote(QString instrumentId)
{
    Q_UNUSED(instrumentId)
    return StackedWidgetShowType_None;
}

void BaseForm::changeMarket(StackedWidgetShowType market)
{
    Q_UNUSED(market)
}

QSize BaseForm::sizeHint() const
{
    return QSize(200, 200);
}

void BaseForm::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        contextMenu->exec(QCursor::pos());
}
