#pragma once
// Save To Local: the file is copied beside the chosen place and only then
// renamed over it, so that a file the user had there stays whole until its
// replacement is; a copy that fails leaves it as it was and says why.
#include <QString>

class PZSaveToLocal {
public:
    // False when `source` could not be copied to `target`, with the reason in `error`.
    static bool copy(const QString& source, const QString& target, QString* error = nullptr);
    // What the user is told when it failed.
    static QString failureMessage(const QString& target);
    static QString failureDetail(const QString& error);
    // Why a write failed, for an errno: a full disk (or a file past the size
    // this process may write) is named as such.
    static QString writeFailureReason(int cause);
};
