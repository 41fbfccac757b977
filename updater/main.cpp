#include "UpdateSession.h"
#include "Updater.h"

#include "upgrade/UpgradeCommUtil.h"
#include "util/CurlGlobal.h"
#include "util/PackageSignatureVerifier.h"

#include <QApplication>

namespace {

int run(QApplication &app, const QString &segment)
{
    UpdateSession session(UpgradeCommUtil::upgradeServiceUrl(), segment, QCoreApplication::applicationDirPath(),
                          PackageSignatureVerifier::builtInPublicKey());
    Updater window(&session);
    window.show();
    window.startDownload();
    return app.exec();
}

} // namespace

// Started by the client with the segment as the only argument.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int code = run(app, argc > 1 ? QString::fromUtf8(argv[1]) : QString());
    // The session and its transfers are gone: nothing uses curl any more.
    CurlGlobal::cleanUp();
    return code;
}
