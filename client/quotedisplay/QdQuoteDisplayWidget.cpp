#include "quotedisplay/QdQuoteDisplayWidget.h"

#include "quotedisplay/QdQuoteDisplayWidgetClass.h"

#include "platform/WorkingSet.h"

#include <QCoreApplication>
#include <QScreen>
#include <QTimer>

#include <memory>

namespace QuoteDisplay {

namespace {

// Once the event that showed or closed the chart is done, on the GUI thread.
void trimLater()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        QTimer::singleShot(0, application, [] { WorkingSet::trim(); });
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
