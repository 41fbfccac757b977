/*
 * Lets the user edit a copy of one drawing, so the caller's drawing stays as it was until the
 * caller takes param back. The input widgets come from an editor placed above the form's own
 * contents, and OK passes through accept, which has the editor write into param first.
 */
#include "quotedisplay/QdDrawParamDialog.h"

#include "ui_QdDrawParamDialog.h"

#include "quotedisplay/QdDrawObjects.h"
#include "quotedisplay/QdTwoPointDrawParamEditor.h"

#include <QMessageBox>

namespace QuoteDisplay {

QdDrawParamDialog::QdDrawParamDialog(const QdDrawObjectParam &edited, int decimals, QWidget *parent)
    : QDialog(parent)
    , param(edited)
    , ui(std::make_unique<Ui::QdDrawParamDialogClass>())
{
    ui->setupUi(this);
    if (drawObjectStrategyFor(param.toolType)) {
        // Owned by this dialog as its Qt parent, hence the plain pointer.
        editor = new QdTwoPointDrawParamEditor(param, decimals, this);
        ui->verticalLayout->insertWidget(0, editor);
    }
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QdDrawParamDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QdDrawParamDialog::reject);
}

QdDrawParamDialog::~QdDrawParamDialog() = default;

void QdDrawParamDialog::accept()
{
    QString error;
    // Returning without QDialog::accept is what keeps the dialog open. Without an editor there is
    // nothing to apply and param is accepted unchanged.
    if (editor && !editor->applyTo(param, error)) {
        QMessageBox::critical(this, QStringLiteral("错误"), error, QMessageBox::Ok);
        return;
    }
    QDialog::accept();
}

} // namespace QuoteDisplay
