/*
 * Works out bar positions from byte counts by treating a task as equal parts: the share already
 * finished plus the current part's fraction of its own slice. Files split a request's slice
 * further.
 */
#include "Transfer/PZTransferProgress.h"

#include <algorithm>

namespace {
std::optional<double> share(double done, qint64 completed, qint64 total, qint64 parts)
{
    if (completed < 0 || total <= 0 || parts <= 0)
        return std::nullopt;
    // Capping completed at total keeps a part within its slice. With done 0.5, 50 of 100 bytes and
    // 4 parts, the result is 0.5 + 0.5 / 4 = 0.625.
    const double part = double(std::min(completed, total)) / double(total);
    return std::clamp(done + part / double(parts), 0.0, 1.0);
}
}  // namespace

std::optional<double> PZTransferProgress::pageProgress(double done, qint64 completed, qint64 total, qint64 requests)
{
    return share(done, completed, total, requests);
}

std::optional<double> PZTransferProgress::fileProgress(double done, qint64 completed, qint64 total, qint64 files,
                                                       qint64 requests)
{
    // Tested before multiplying, as two negative counts would give a positive product and pass the
    // check in share.
    if (files <= 0)
        return std::nullopt;
    return share(done, completed, total, files * requests);
}

double PZTransferProgress::pageShare(qint64 requests)
{
    return requests > 0 ? 1.0 / double(requests) : 0.0;
}

double PZTransferProgress::fileShare(qint64 files, qint64 requests)
{
    return files > 0 && requests > 0 ? 1.0 / double(files * requests) : 0.0;
}

std::optional<double> PZTransferProgress::downloadProgress(qint64 received, qint64 expected)
{
    // 50 of 200 bytes gives 0.25, while 200 of 200 gives no value.
    if (expected < 1 || received >= expected)
        return std::nullopt;
    return double(float(received) / float(expected));
}
