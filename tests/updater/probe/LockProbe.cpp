// Takes an installation's lock as the Updater's account would and says what
// came of it. Started by root (as the tests run), it first becomes the
// account "nobody", which may open only what its permissions allow, so that
// what the lock asks of the file is what is tried.
//
//   updater_lock_probe <lock file>
//
// Prints "locked", "held" or "failed: <reason>" and exits 0; exits 3 on bad
// arguments or when it cannot become "nobody".
#include "platform/FileLock.h"

#include <QCoreApplication>

#include <cstdio>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

bool becomeNobody()
{
    const passwd *nobody = ::getpwnam("nobody");
    return nobody && ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2 || (::geteuid() == 0 && !becomeNobody())) {
        std::fprintf(stderr, "usage: updater_lock_probe <lock file> (started by root: \"nobody\" must exist)\n");
        return 3;
    }
    QCoreApplication app(argc, argv);
    FileLock lock;
    QString error;
    switch (lock.tryLock(QCoreApplication::arguments().at(1), &error)) {
    case FileLock::Result::Locked:
        std::printf("locked\n");
        break;
    case FileLock::Result::HeldElsewhere:
        std::printf("held\n");
        break;
    case FileLock::Result::Failed:
        std::printf("failed: %s\n", error.toUtf8().constData());
        break;
    }
    return 0;
}
