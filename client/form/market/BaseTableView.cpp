/*
 * Draws a frame around the current row on top of the normal table painting, and runs the menu that
 * adds or removes that row's instrument. Both start from the current index: the painting takes its
 * row, the menu reads the id in column 1 of it. The menu's entries are matched to the row just
 * before it opens, while layout and close requests leave as signals.
 */
#include "form/market/BaseTableView.h"

#include "form/market/pItemDelegate.h"
#include "manager/market/MarketInstrumentManager.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

BaseTableView::BaseTableView(QWidget *parent)
    : QTableView(parent)
    , contextMenu(new QMenu(this))
{
    setContextMenuPolicy(Qt::DefaultContextMenu);
    horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // A disabled header takes no clicks, so rows are neither selected nor resized through it.
    verticalHeader()->setEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new pItemDelegate(this));

    addCustomAction = contextMenu->addAction(tr("添加自选"), this, [this] {
        const QString id = currentInstrumentText();
        if (!id.isEmpty())
            MarketInstrumentManager::instance()->addCustomInstrument(id);
    });
    removeCustomAction = contextMenu->addAction(tr("删除自选"), this, [this] {
        const QString id = currentInstrumentText();
        if (!id.isEmpty())
            MarketInstrumentManager::instance()->removeCustomInstrument(id);
    });
    contextMenu->addSeparator();
    contextMenu->addAction(tr("上下布局"), this, [this] { emit openWidget(Qt::Vertical); });
    contextMenu->addAction(tr("左右布局"), this, [this] { emit openWidget(Qt::Horizontal); });
    QAction *close = contextMenu->addAction(tr("关闭"), this, [this] { emit closeWidget(); });
    close->setObjectName(QStringLiteral("actionClose"));
}

void BaseTableView::trackCurrentRow()
{
    // setModel brings a new selection model, so a connection made earlier would stay with the old
    // one. The whole viewport repaints because the frame has to vanish from the row left as well
    // as appear on the new one.
    if (selectionModel())
        connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this] { viewport()->update(); });
}

QString BaseTableView::currentInstrumentText() const
{
    const int row = currentIndex().row();
    if (row < 0 || !model())
        return QString();
    return model()->index(row, 1).data(Qt::DisplayRole).toString();
}

void BaseTableView::paintEvent(QPaintEvent *event)
{
    // The cells come first, so that the frame lies over them.
    QTableView::paintEvent(event);
    const QRect area = rect();
    const int left = area.left();
    // The painter works in the viewport, which starts to the right of the vertical header. With a
    // view 300 wide and a header of 40, right is 299 - 40 = 259, and the frame ends at 242 when
    // inset, else at 261.
    const int right = area.right() - verticalHeader()->width();
    const int height = area.bottom() - area.top() + 1;
    if (!selectionModel() || !model())
        return;
    const int row = selectionModel()->currentIndex().row();
    if (row == -1)
        return;
    QRect frame = visualRect(model()->index(row, 0));
    if (frame.top() < 0 || frame.top() >= height)
        return;
    frame.setLeft(left);
    frame.setRight(insetRowFrame ? right - 17 : right + 2);
    QPainter painter(viewport());
    painter.save();
    painter.setPen(QColor(Qt::yellow));
    painter.drawRect(frame);
    painter.restore();
}

void BaseTableView::contextMenuEvent(QContextMenuEvent *event)
{
    Q_UNUSED(event)
    updateCustomActions();
    // At the cursor, not at the event's position.
    contextMenu->exec(QCursor::pos());
}

void BaseTableView::updateCustomActions()
{
    const int row = currentIndex().row();
    if (row < 0) {
        addCustomAction->setVisible(false);
        removeCustomAction->setVisible(false);
    } else if (model()) {
        const bool custom = MarketInstrumentManager::instance()->customInstruments().contains(
            currentInstrumentText());
        addCustomAction->setVisible(!custom);
        removeCustomAction->setVisible(custom);
    }
}
