#pragma once
// The share of a transfer shown on its bar, 0 to 1. An unknown (negative) or
// zero byte count gives no value, so the bar keeps what it shows.
#include <QtGlobal>

#include <optional>

class PZTransferProgress {
public:
    // A page of a task of `requests` requests, `done` share already finished.
    static std::optional<double> pageProgress(double done, qint64 completed, qint64 total, qint64 requests);
    // A file of a request of `files` files.
    static std::optional<double> fileProgress(double done, qint64 completed, qint64 total, qint64 files, qint64 requests);
    // What one finished page or file adds to the finished share.
    static double pageShare(qint64 requests);
    static double fileShare(qint64 files, qint64 requests);
    // A download: nothing while the length is unknown or reached.
    static std::optional<double> downloadProgress(qint64 received, qint64 expected);
};
