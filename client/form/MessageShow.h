#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class MessageShow;
}

// One pop-up notice: a frameless window that slides up into the bottom-right
// corner, rests for five seconds, fades out and then asks to be destroyed
// (sigClose). Hovering holds it at full opacity. Its text wraps and the
// notice grows to it within the screen; a text taller than half the screen
// scrolls. The board (PopupNoticeBoard) sizes, places and owns it. GUI
// thread only.
class MessageShow : public QDialog
{
    Q_OBJECT

public:
    MessageShow();
    ~MessageShow() override;

    void setNotice(const QString &title, const QString &text);
    QString titleText() const;
    // The text as given; the label may show it with break opportunities
    // added inside runs too long for a line.
    QString messageText() const;
    // Sizes the notice to its title and text within the area (the screen's
    // available geometry): at least 240 x 110, as wide as its longest line
    // up to 420 pixels, as high as its wrapped lines up to half the area.
    void fitTo(const QRect &area);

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
    QString m_text;
};

Q_DECLARE_METATYPE(MessageShow *)
