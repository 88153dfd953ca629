#pragma once
// What the user is told when the process holding the web windows ended
// without them: which windows and downloads went, each named as the user saw
// it, and what opening them again opens. What names them comes from that
// process, so the lists and each name are bounded here.
#include "Modules/PZWebClient.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace PZWebClientLostWindows {

// Named at most; the rest are counted.
inline constexpr int kMaxListed = 8;
// A longer name is cut.
inline constexpr int kMaxNameLength = 80;

QString message();
// The windows and downloads lost, one paragraph each.
QString details(const QList<PZWebClient::Window>& windows, const QStringList& downloads);
// What opening them again opens: the binders the windows showed, each once;
// the timeline when a window showed anything else, or when none showed a
// binder. A meet has ended and is not started again.
struct Reopen {
    bool timeline = false;
    QStringList boardIds;
};
Reopen reopen(const QList<PZWebClient::Window>& windows);

}  // namespace PZWebClientLostWindows
