#include "form/MessageShow.h"

#include "ui_MessageShow.h"

namespace {
constexpr int restTicks = 5;
constexpr double fadeStep = 0.2;
} // namespace

MessageShow::MessageShow()
    : ui(new Ui::MessageShow)
{
    ui->setupUi(this);
    resize(240, 110);
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                   | Qt::WindowCloseButtonHint);
    ui->widget_msgtitle->setStyleSheet(QStringLiteral(
        "border:0px solid rgb(10,10,10);color:#fff;background-color:rgb(10,10,10);"
        "font:13px \"Microsoft YaHei\";"));
    ui->label_msg->setStyleSheet(QStringLiteral(
        "border:0px solid rgb(15,15,15);background-color:rgb(15,15,15);color:#fff;"
        "font:12px \"Microsoft YaHei\";"));
    connect(&moveTimer, &QTimer::timeout, this, &MessageShow::slotMsgMove);
    connect(&stayTimer, &QTimer::timeout, this, &MessageShow::slotMsgStay);
    connect(&closeTimer, &QTimer::timeout, this, &MessageShow::slotMsgClose);
}

MessageShow::~MessageShow() = default;

void MessageShow::setNotice(const QString &title, const QString &text)
{
    ui->label_titleInfo->setText(title);
    ui->label_msg->setText(text);
    ui->label_msg->setToolTip(text);
}

QString MessageShow::titleText() const
{
    return ui->label_titleInfo->text();
}

QString MessageShow::messageText() const
{
    return ui->label_msg->text();
}

void MessageShow::on_pushButton_close_clicked()
{
    moveTimer.stop();
    stayTimer.stop();
    closeTimer.stop();
    emit sigClose(this);
}

void MessageShow::slotMsgMove()
{
    --currentY;
    move(restX, currentY);
    if (currentY <= restY) {
        moveTimer.stop();
        if (!isHovered)
            stayTimer.start(1000);
    }
}

void MessageShow::slotMsgStay()
{
    if (++stayTicks >= restTicks) {
        stayTimer.stop();
        closeTimer.start(100);
    }
}

void MessageShow::slotMsgClose()
{
    opacity -= fadeStep;
    // Five steps of 0.2 leave a rounding rest just above zero.
    if (opacity <= fadeStep / 2) {
        closeTimer.stop();
        emit sigClose(this);
        return;
    }
    setWindowOpacity(opacity);
}

void MessageShow::enterEvent(QEvent *event)
{
    isHovered = true;
    stayTimer.stop();
    opacity = 1.0;
    setWindowOpacity(1.0);
    closeTimer.stop();
    QDialog::enterEvent(event);
}

void MessageShow::leaveEvent(QEvent *event)
{
    isHovered = false;
    stayTicks = 2;
    stayTimer.start(1000);
    QDialog::leaveEvent(event);
}
