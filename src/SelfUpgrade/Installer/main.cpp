// ravelo-upgrade-install PACKAGE SIGNATURE PREFIX: the install step of the
// self-upgrade, run with administrator rights when the prefix is not the
// user's. Everything it trusts is its own: the product's built-in key, the
// version it was built as (the installed one: it lives in the prefix), and
// the copies it makes in its own private folder.
#include "RaveloConfig.h"
#include "Platform/SignatureCheck.h"
#include "SelfUpgrade/PZUpgradeInstall.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

int main(int argc, char** argv)
{
#ifdef RAVELO_TEST_BUILD
    // The test build takes the tests' key and module folder from the environment.
    SignatureCheck::allowEnvironmentKey();
#else
    // Nothing of the caller's environment chooses what is loaded or where it is written.
    ::clearenv();
    ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
#endif
    ::umask(022);
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: ravelo-upgrade-install PACKAGE SIGNATURE PREFIX\n");
        return PZUpgradeInstall::Usage;
    }
    QString reason;
    const PZUpgradeInstall::Result result = PZUpgradeInstall::install(arguments[1], arguments[2], arguments[3],
                                                                      QStringLiteral(RAVELO_SHORT_VERSION), &reason);
    if (result != PZUpgradeInstall::Installed)
        std::fprintf(stderr, "ravelo-upgrade-install: %s\n", qPrintable(reason));
    return result;
}
