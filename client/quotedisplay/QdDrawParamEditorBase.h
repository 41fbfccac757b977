#pragma once

#include "quotedisplay/QdDrawObjectParam.h"

#include <QString>
#include <QWidget>

namespace QuoteDisplay {

// The input widgets of one kind of drawing inside the settings dialog.
class QdDrawParamEditorBase : public QWidget
{
public:
    using QWidget::QWidget;

    // Writes the input into target; false with a message for the user when
    // the input cannot be taken (target is then unchanged).
    virtual bool applyTo(QdDrawObjectParam &target, QString &error) = 0;
};

} // namespace QuoteDisplay
