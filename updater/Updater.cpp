/*
 * Binds an UpdateSession's callbacks to the window's widgets, and the two buttons back to the
 * session and the application. The constructor installs every handler, so it has to run before
 * startDownload() sets the session going. The window keeps no progress state of its own: the
 * getters read the widgets directly.
 */
#include "Updater.h"

#include "UpdateSession.h"
#include "ui_Updater.h"

#include <QCoreApplication>
#include <QMessageBox>

Updater::Updater(UpdateSession *session, QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
    , ui(std::make_unique<Ui::UpdaterClass>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Ends the event loop, so app.exec() in main returns 0 and the window and session are
    // destroyed before curl is cleaned up.
    connect(ui->btnUpdateFinished, &QPushButton::clicked, this, []() { QCoreApplication::exit(0); });
    connect(ui->btnCancelUpdate, &QPushButton::clicked, this, [this]() { m_session->cancel(); });

    m_session->onStage = [this](const QString &text) { ui->lblCurrentProcess->setText(text); };
    m_session->onProgress = [this](qint64 received, qint64 total) { downloadProgress(received, total); };
    m_session->onWarning = [](const QString &title, const QString &text) {
        QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
    };
    m_session->onInstalling = [this]() { ui->btnCancelUpdate->setEnabled(false); };
    // Success or failure, the user must be able to leave.
    m_session->onFinished = [this](UpdateSession::Result) {
        ui->btnCancelUpdate->setEnabled(false);
        ui->btnUpdateFinished->setEnabled(true);
    };
}

// Defined here because unique_ptr needs the complete Ui::UpdaterClass to delete it, and the header
// only forward-declares it.
Updater::~Updater() = default;

void Updater::startDownload()
{
    m_session->start();
}

QString Updater::currentProcessText() const
{
    return ui->lblCurrentProcess->text();
}

int Updater::progressValue() const
{
    return ui->pgsDownloadProgress->value();
}

bool Updater::canFinish() const
{
    return ui->btnUpdateFinished->isEnabled();
}

bool Updater::canCancel() const
{
    return ui->btnCancelUpdate->isEnabled();
}

void Updater::downloadProgress(qlonglong received, qlonglong total)
{
    if (total <= 0 || received < 0)
        return;
    // Adding 0.5 before the truncating cast rounds to nearest: 2 of 3 bytes gives 66.67 + 0.5, so
    // 67.
    const int value = static_cast<int>(
            static_cast<float>(static_cast<double>(received) / static_cast<double>(total)) * 100.0f + 0.5);
    if (value < ui->pgsDownloadProgress->minimum() || value > ui->pgsDownloadProgress->maximum())
        return;
    ui->pgsDownloadProgress->setValue(value);
}
