#pragma once

#include "quotedisplay/QdDrawObjectParam.h"

#include <QDialog>

#include <memory>

namespace Ui {
class QdDrawParamDialogClass;
}

namespace QuoteDisplay {

class QdDrawParamEditorBase;

// "绘图设置": edits one drawing. Run with exec on the GUI thread; after
// acceptance param holds the edited values. Input that cannot be taken is
// reported in a box and the dialog stays open with the user's input.
class QdDrawParamDialog : public QDialog
{
    Q_OBJECT

public:
    QdDrawParamDialog(const QdDrawObjectParam &param, int decimals, QWidget *parent = nullptr);
    ~QdDrawParamDialog() override;

    QdDrawObjectParam param;

public slots:
    void accept() override;

private:
    std::unique_ptr<Ui::QdDrawParamDialogClass> ui;
    // Only the tools 1..4 have one.
    QdDrawParamEditorBase *editor = nullptr;
};

} // namespace QuoteDisplay
