#include "Helpers/Utilities/PZMemoryGiveBack.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <malloc.h>

namespace {
// Long enough for the queues and decoder threads of what went to end.
constexpr int kDelayMs = 2000;
}  // namespace

namespace PZMemoryGiveBack {

void soon()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        ::malloc_trim(0);
        return;
    }
    QTimer::singleShot(kDelayMs, app, [] { ::malloc_trim(0); });
}

void after(QObject* object)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (object && app)
        QObject::connect(object, &QObject::destroyed, app, [] { soon(); });
}

}  // namespace PZMemoryGiveBack
