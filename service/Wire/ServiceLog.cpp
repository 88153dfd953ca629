/*
 * Writes one UTC-stamped UTF-8 line per call to stderr and flushes it, unless the file-wide quiet
 * flag, off at start, is set.
 */
#include "service/Wire/ServiceLog.h"

#include <QDateTime>

#include <cstdio>

namespace {
bool g_quiet = false;
}

void ServiceLog::write(const QString& line)
{
    if (g_quiet)
        return;
    const QByteArray text = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + " " + line.toUtf8() + "\n";
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

void ServiceLog::setQuiet(bool quiet)
{
    g_quiet = quiet;
}
