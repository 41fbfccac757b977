/*
 * Moves workspace pages between tabs and floating windows. The bar's drag signal leads to a drag
 * with a picture of the page; if it ends off the bar, the page is put into a popup. The popup's
 * move reports switch the drop indicator, and its release report brings the page back when it lies
 * in the drop zone. The confirmation and the drag itself go through replaceable functions shared
 * by all the tab widgets.
 */
#include "form/DragTabWidget.h"

#include "form/DragTabBar.h"
#include "form/DragTabPopup.h"

#include <QCursor>
#include <QDrag>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A function-local static, built at first use, so it can be set before any widget exists. An empty
// function selects the built-in message box.
DragTabWidget::ConfirmBox &confirmBox()
{
    static DragTabWidget::ConfirmBox box;
    return box;
}

DragTabWidget::DragRunner &dragRunner()
{
    static DragTabWidget::DragRunner runner;
    return runner;
}

bool askToClose(QWidget *parent)
{
    const QString title = DragTabWidget::tr("关闭工作区");
    const QString text = DragTabWidget::tr("确认关闭工作区吗？");
    if (confirmBox())
        return confirmBox()(parent, title, text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent,
                    Qt::Dialog | Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Ok;
}

// The page under a title band, framed: what the cursor carries while a tab
// is dragged out.
QPixmap dragImage(QWidget *page)
{
    // One pixel of frame at each side, and 30 of title band plus one of frame in height: a page of
    // 800 x 600 gives a picture of 802 x 631.
    QPixmap pixmap(page->width() + 2, page->height() + 31);
    pixmap.fill(Qt::transparent);
    QPainter painter;
    if (painter.begin(&pixmap)) {
        const QRect band(0, 0, pixmap.width(), 30);
        painter.fillRect(band, Qt::white);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("  ") + page->windowTitle());
        painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
        // The painter has to end first, because render opens its own painter on the same pixmap.
        painter.end();
        page->render(&pixmap, QPoint(1, 30), QRegion(),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return pixmap;
}

} // namespace

void DragTabWidget::setConfirmBox(ConfirmBox box)
{
    confirmBox() = std::move(box);
}

void DragTabWidget::setDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

DragTabWidget::DragTabWidget(QWidget *parent)
    : QTabWidget(parent)
    , bar(new DragTabBar(this))
{
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QTabWidget::currentChanged, this, &DragTabWidget::onCurrentChanged);
    // A tab bar has to be set before the first tab is added.
    setTabBar(bar);
    connect(bar, &QTabBar::tabCloseRequested, this, &DragTabWidget::closeTab);
    connect(bar, &DragTabBar::beginDragOut, this, &DragTabWidget::onBeginDragOut);
}

bool DragTabWidget::isPage(int index) const
{
    return index >= 0 && index < count() && widget(index);
}

void DragTabWidget::onCurrentChanged(int index)
{
    // The index is -1 once the last tab has gone.
    if (index < 0)
        return;
    // Just the current tab shows its close button. A fixed page has none, hence the null check.
    for (int i = 0; i < count(); ++i)
        if (QWidget *button = bar->tabButton(i, QTabBar::RightSide))
            button->setVisible(i == index);
    if (QWidget *page = widget(index))
        emit pageChanged(page->objectName());
}

// A click on the widget itself reports the current page again, which currentChanged would not do
// as the index stays the same.
void DragTabWidget::mousePressEvent(QMouseEvent *)
{
    if (QWidget *page = currentWidget())
        emit pageChanged(page->objectName());
}

// closeTab relies on this attribute: removeTab leaves the page alive, and closing it destroys it
// only where the attribute is set. redock sets it as well.
void DragTabWidget::showEvent(QShowEvent *event)
{
    QTabWidget::showEvent(event);
    for (int i = 0; i < count(); ++i)
        widget(i)->setAttribute(Qt::WA_DeleteOnClose);
}

void DragTabWidget::closeTab(int index)
{
    // The index is checked after the question, since the modal box runs events and the tabs may
    // have changed meanwhile.
    if (!askToClose(this) || !isPage(index))
        return;
    QWidget *page = widget(index);
    if (fixedPages.contains(page))
        return;
    removeTab(index);
    page->close();
}

void DragTabWidget::setFixedPage(QWidget *page)
{
    const int index = page ? indexOf(page) : -1;
    if (index < 0)
        return;
    if (!fixedPages.contains(page))
        fixedPages.append(page);
    // Without its button the tab offers no close; closeTab and onBeginDragOut check the list
    // besides.
    bar->setTabButton(index, QTabBar::RightSide, nullptr);
}

void DragTabWidget::onBeginDragOut(int index)
{
    if (!isPage(index) || fixedPages.contains(widget(index)))
        return;
    // The drag runs events until it ends, so the page or the drag object may be destroyed by then;
    // both pointers turn null in that case.
    QPointer<QWidget> page = widget(index);
    QPointer<QDrag> drag = new QDrag(bar);
    drag->setMimeData(new QMimeData);
    drag->setPixmap(dragImage(page));
    drag->setHotSpot(QPoint(10, 0));
    if (dragRunner())
        dragRunner()(drag);
    else
        drag->exec(Qt::MoveAction);
    if (drag)
        drag->deleteLater();
    // The tab stays when the drag ended over the bar.
    if (page && !bar->contentsRect().contains(bar->mapFromGlobal(QCursor::pos())))
        popOutPage(page);
}

// Removing the tab does not delete the page, and the layout then makes it a child of the popup.
// Without a page an empty popup opens.
void DragTabWidget::popOutPage(QWidget *page)
{
    if (page)
        removeTab(indexOf(page));
    auto *popup = new DragTabPopup(this);
    if (page) {
        popup->page = page;
        auto *layout = new QVBoxLayout(popup);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        popup->setWindowTitle(page->windowTitle());
        popup->resize(page->size());
    }
    popup->setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint);
    popup->move(QCursor::pos() - QPoint(10, 10));
    connect(popup, &DragTabPopup::dragMove, this, [this](QPoint globalPos) {
        showDropIndicator = inDropZone(globalPos);
        update();
    });
    connect(popup, &DragTabPopup::dragRelease, this, [this, popup](QPoint globalPos) { redock(popup, globalPos); });
    connect(popup, &DragTabPopup::focusIn, this, &DragTabWidget::pageChanged);
    // Shown after setWindowFlags, which hides a window. The page needs its own show, as the tab
    // widget hid it when its tab was removed.
    popup->show();
    if (page)
        page->show();
    popup->activateWindow();
    popup->setFocus();
}

// The zone is as wide as the whole tab widget and reaches 10 pixels above the bar and 30 below:
// for a bar 24 high, y from -10 to 53 in the bar's coordinates.
bool DragTabWidget::inDropZone(const QPoint &globalPos) const
{
    QRect zone = bar->contentsRect();
    zone.setWidth(width());
    zone.adjust(0, -10, 0, 30);
    return zone.contains(bar->mapFromGlobal(globalPos));
}

void DragTabWidget::redock(DragTabPopup *popup, const QPoint &globalPos)
{
    // The indicator goes whether or not the page docks.
    showDropIndicator = false;
    update();
    if (!inDropZone(globalPos))
        return;
    if (QWidget *page = popup->page) {
        page->setAttribute(Qt::WA_DeleteOnClose);
        // addTab takes the page out of the popup. This must come before the close, which deletes
        // the popup with the children it still has.
        setCurrentIndex(addTab(page, page->windowTitle()));
    }
    popup->page = nullptr;
    // The popup may be in the middle of its release event and emit focusIn next, now with an empty
    // name; disconnected, that does not reach pageChanged.
    popup->disconnect();
    popup->close();
}

void DragTabWidget::paintEvent(QPaintEvent *event)
{
    QTabWidget::paintEvent(event);
    if (!showDropIndicator)
        return;
    const qreal barWidth = bar->width();
    const qreal barHeight = bar->height();
    const QPointF outline[] = {
        {barWidth + 75, 2}, {barWidth + 173, 2}, {barWidth + 173, barHeight}, {qreal(width()), barHeight},
        {qreal(width()), qreal(height())}, {0, qreal(height())}, {0, barHeight}, {barWidth + 75, barHeight},
    };
    QPainter painter(this);
    painter.setPen(QPen(QBrush(QColor(100, 120, 140, 255)), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QColor(210, 225, 242, 255));
    painter.drawConvexPolygon(outline, 8);
}
