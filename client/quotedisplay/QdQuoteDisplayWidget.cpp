#include "quotedisplay/QdQuoteDisplayWidget.h"

#include "quotedisplay/QdQuoteDisplayWidgetClass.h"

#include "platform/WorkingSet.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace QuoteDisplay {

namespace {

// The heap's free pages go back on a pool thread, a while after the last
// chart was shown or closed: the allocator's trim holds each arena's lock
// while it walks it, a tenth of a second for the GUI thread's arena once a
// chart has closed. Run on the GUI thread it stalled it for that long; run
// at once on another thread it stalled it as well, as the GUI thread's
// allocations, busy with what the close left to do, waited for the lock. A
// request made while one waits joins it.
void trimLater()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    // Of the application on the GUI thread: a program that makes a new
    // application makes a new timer.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(application);
        timer->setSingleShot(true);
        timer->setInterval(QdQuoteDisplayWidget::trimDelayMs);
        QObject::connect(timer, &QTimer::timeout, [] { QThreadPool::globalInstance()->start([] { WorkingSet::trim(); }); });
    }
    timer->start();
}

} // namespace

QdQuoteDisplayWidget::QdQuoteDisplayWidget(QWidget *parent)
    : QOpenGLWidget(parent)
{
    const auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &QOpenGLWidget::frameSwapped, this, [connection] {
        disconnect(*connection);
        trimLater();
    });
}

QdQuoteDisplayWidget::~QdQuoteDisplayWidget()
{
    // After the widget's context, which ends with the QOpenGLWidget part.
    trimLater();
}

QdQuoteDisplayWidget *QdQuoteDisplayWidget::Create(QWidget *parent)
{
    qRegisterMetaType<QdDrawToolType>("QuoteDisplay::QdDrawToolType");
    return new QdQuoteDisplayWidgetClass(parent);
}

double QdQuoteDisplayWidget::getDpi() const
{
    const QScreen *shown = screen();
    return shown ? shown->devicePixelRatio() : 1.0;
}

} // namespace QuoteDisplay
