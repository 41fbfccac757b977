#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class MessageShow;
class PopupManage;

// The shell's side of the pop-up notices: receives PopupManage::ShowInfomation
// (emitted on any thread) queued on the GUI thread, builds a MessageShow there
// and stacks the living notices in the bottom-right corner of the screen,
// newest at the bottom. It owns the notices: destroying the board destroys
// those still open, so its owner (the main window) ends them while the
// application object still exists. GUI thread only.
class PopupNoticeBoard : public QObject
{
    Q_OBJECT

public:
    explicit PopupNoticeBoard(PopupManage *source, QObject *parent = nullptr);
    ~PopupNoticeBoard() override;

    // The notices alive, oldest first.
    const QList<MessageShow *> &messageShowList() const { return m_messageShowList; }

public slots:
    void showInfomation(const QString &title, const QString &text);
    // Takes ownership of a new notice, shows and animates it.
    void addMessageShow(MessageShow *notice);
    // A finished notice (its sigClose): removed and destroyed; the others stay.
    void deleteMessageShow(MessageShow *notice);
    // Raises the older notices by the new one's height and starts the new slide.
    void notifyMessageShow();

private:
    QList<MessageShow *> m_messageShowList;
    // Removed notices whose deletion waits for the end of the signal that
    // finished them (the close button's click is still on the stack).
    QList<QPointer<MessageShow>> m_finishing;
};
