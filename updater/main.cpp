#include "UpdateSession.h"
#include "Updater.h"

#include "UpgradeCommUtil.h"
#include "util/PackageSignatureVerifier.h"

#include <QApplication>

// Started by the client with the segment as the only argument.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString segment = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    const QString appDir = QCoreApplication::applicationDirPath();
    UpdateSession session(UpgradeCommUtil::upgradeServiceUrl(), segment, appDir,
                          PackageSignatureVerifier::builtInPublicKey());
    Updater window(&session);
    window.show();
    window.startDownload();
    return app.exec();
}
