#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class MessageShow;
}

// One pop-up notice: a frameless window that slides up into the bottom-right
// corner, rests for five seconds, fades out and then asks to be destroyed
// (sigClose). Hovering holds it at full opacity. The board (PopupNoticeBoard)
// places it and owns it. GUI thread only.
class MessageShow : public QDialog
{
    Q_OBJECT

public:
    MessageShow();
    ~MessageShow() override;

    void setNotice(const QString &title, const QString &text);
    QString titleText() const;
    QString messageText() const;

    // Placement, set by the board.
    int restX = 0;
    int restY = 0;
    int currentY = 0;
    QTimer moveTimer;
    QTimer stayTimer;
    QTimer closeTimer;
    int stayTicks = 0;
    double opacity = 1.0;
    bool isNew = true;
    bool isHovered = false;

signals:
    void sigClose(MessageShow *self);

public slots:
    void on_pushButton_close_clicked();
    void slotMsgMove();
    void slotMsgStay();
    void slotMsgClose();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::MessageShow> ui;
};

Q_DECLARE_METATYPE(MessageShow *)
