// Leaves the client the way a user may: with pop-up notices still on screen,
// requested from worker threads. The notices belong to the main window's
// board, so they must be gone before the application object; run under
// AddressSanitizer this exits cleanly or reports the use after free.
#include "form/PopupNoticeBoard.h"
#include "util/ExitOrder.h"
#include "util/PopupManage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char *argv[])
{
    ExitOrder::Guard exitOrder;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget mainWindow;
    auto *board = new PopupNoticeBoard(PopupManage::instance(), &mainWindow);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([i] { emit PopupManage::instance()->ShowInfomation("提示", QString::number(i)); });
    for (std::thread &thread : threads)
        thread.join();
    QElapsedTimer elapsed;
    elapsed.start();
    while (board->messageShowList().size() < 3 && elapsed.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("notices open: %d\n", int(board->messageShowList().size()));
    std::fflush(stdout);
    ExitOrder::stopThreads();
    return board->messageShowList().size() == 3 ? 0 : 1;
}
