#pragma once
// The recent searches of the popup's search field: a short list, each query
// once, the newest last.
#include <QString>
#include <QStringList>

class PZSearchRecents {
public:
    static constexpr int kMaximum = 10;

    // `recents` with `query` moved or added to the end, the oldest dropped
    // beyond `maximum`. An empty query changes nothing.
    static QStringList adding(const QStringList& recents, const QString& query, int maximum = kMaximum);
};
