#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class UpdaterClass;
}

class UpdateSession;

// The updater's window: shows the stage texts and the transfer progress of an
// UpdateSession and, once the session ends, lets the user leave with
// "更新完毕". Until the installation begins "取消更新" ends the session and
// leaves the installation as it was (a package that comes too slowly, say).
// It has no close button; "更新完毕" is the only way out. GUI thread only.
class Updater : public QMainWindow
{
    Q_OBJECT

public:
    explicit Updater(UpdateSession *session, QWidget *parent = nullptr);
    ~Updater() override;

    // Starts the session's download.
    void startDownload();

    QString currentProcessText() const;
    int progressValue() const;
    bool canFinish() const;
    bool canCancel() const;

public slots:
    // received / total as a percentage; values outside 0..100 (an unknown
    // total) leave the bar where it is.
    void downloadProgress(qlonglong received, qlonglong total);

private:
    UpdateSession *m_session;
    std::unique_ptr<Ui::UpdaterClass> ui;
};
