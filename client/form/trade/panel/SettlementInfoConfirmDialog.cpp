/*
 * Builds a read-only view of one statement with a confirm and a cancel button, and ends the dialog
 * with the trader's choice. It sends nothing itself: the result code and noConfirmThisMonth are
 * all it hands back.
 */
#include "form/trade/panel/SettlementInfoConfirmDialog.h"

#include "coreWidgets/FixedPitchFont.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

SettlementInfoConfirmDialog::SettlementInfoConfirmDialog(const QString &statementText, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SettlementInfoConfirmDialog"));
    setWindowTitle(tr("确认核算单"));
    resize(845, 707);
    setSizeGripEnabled(false);
    // Takes the "?" help button out of the title bar and leaves the other window flags as they
    // are.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout_4"));
    outer->addLayout(column);
    plainTextEdit = new QPlainTextEdit(this);
    plainTextEdit->setObjectName(QStringLiteral("plainTextEdit"));
    plainTextEdit->setReadOnly(true);
    // A statement lines up its columns by character count: fixed pitch, and
    // long lines scroll instead of breaking the columns.
    plainTextEdit->setFont(FixedPitchFont::textFont(plainTextEdit->font()));
    plainTextEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    column->addWidget(plainTextEdit);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_3"));
    // The expanding spacer takes the spare width, which keeps the check box and the buttons at the
    // right edge.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    checkBox = new QCheckBox(tr("当月无需确认"), this);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    buttons->addWidget(checkBox);
    BtnAccept = new QPushButton(tr("确认核算单"), this);
    BtnAccept->setObjectName(QStringLiteral("BtnAccept"));
    QFont acceptFont(QStringLiteral("Agency FB"));
    acceptFont.setPointSize(11);
    BtnAccept->setFont(acceptFont);
    BtnCancel = new QPushButton(tr("取消"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton *button : {BtnAccept, BtnCancel}) {
        button->setFixedWidth(90);
        button->setMinimumHeight(30);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    // Plain text: a statement is broker output and is never interpreted as markup.
    plainTextEdit->setPlainText(statementText);
    // The tick is copied before accept(), since accept() ends the dialog and the caller reads the
    // flag afterwards. Leaving by cancel or Escape goes through reject() and keeps the flag false,
    // even with the box ticked.
    connect(BtnAccept, &QPushButton::clicked, this, [this] {
        noConfirmThisMonth = checkBox->isChecked();
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
