#include "form/PopupNoticeBoard.h"

#include "form/MessageShow.h"
#include "util/PopupManage.h"

#include <QGuiApplication>
#include <QScreen>

#include <utility>

PopupNoticeBoard::PopupNoticeBoard(PopupManage *source, QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<MessageShow *>("MessageShow*");
    // Queued whatever thread emits, so notices are built here on the GUI thread.
    connect(source, &PopupManage::ShowInfomation, this, &PopupNoticeBoard::showInfomation,
            Qt::QueuedConnection);
}

PopupNoticeBoard::~PopupNoticeBoard()
{
    qDeleteAll(std::exchange(m_messageShowList, {}));
    for (const QPointer<MessageShow> &notice : qAsConst(m_finishing))
        delete notice.data();
}

void PopupNoticeBoard::showInfomation(const QString &title, const QString &text)
{
    auto *notice = new MessageShow;
    notice->setNotice(title, text);
    addMessageShow(notice);
}

void PopupNoticeBoard::addMessageShow(MessageShow *notice)
{
    connect(notice, &MessageShow::sigClose, this, &PopupNoticeBoard::deleteMessageShow);
    m_messageShowList.append(notice);
    notifyMessageShow();
}

void PopupNoticeBoard::deleteMessageShow(MessageShow *notice)
{
    disconnect(notice, nullptr, this, nullptr);
    if (!m_messageShowList.removeOne(notice))
        return;
    m_finishing.removeAll(nullptr);
    m_finishing.append(notice);
    notice->deleteLater();
}

void PopupNoticeBoard::notifyMessageShow()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Each notice is as high as its text: the older ones rise by what the
    // newcomers take below them.
    int rise = 0;
    for (MessageShow *notice : qAsConst(m_messageShowList)) {
        if (notice->isNew) {
            notice->fitTo(area);
            rise += notice->height() + 2;
        }
    }
    QList<MessageShow *> pushedOff;
    for (MessageShow *notice : qAsConst(m_messageShowList)) {
        if (!notice->isNew) {
            // A sliding notice slides on to the raised resting place.
            notice->restY -= rise;
            notice->currentY -= rise;
            notice->move(notice->restX, notice->currentY);
            // Risen past the top of the screen it could not be read again.
            if (notice->restY < area.top())
                pushedOff.append(notice);
            continue;
        }
        notice->moveTimer.stop();
        notice->stayTimer.stop();
        notice->closeTimer.stop();
        notice->setWindowOpacity(1.0);
        notice->restX = area.x() + area.width() - notice->width();
        notice->restY = area.y() + area.height() - notice->height();
        notice->currentY = area.y() + area.height();
        notice->move(area.x() + area.width(), notice->currentY);
        notice->open();
        notice->moveTimer.start(2);
        notice->isNew = false;
    }
    for (MessageShow *notice : qAsConst(pushedOff))
        notice->on_pushButton_close_clicked();
}
