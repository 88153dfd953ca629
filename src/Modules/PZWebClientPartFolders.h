#pragma once
// The hidden folders beside the Downloads folder's files that the web engine
// writes a download into until it is complete, one per download.
#include <QSet>
#include <QString>

namespace PZWebClientPartFolders {

// What each part folder's name starts with.
QString prefix();
// Removes the part folders directly in `downloads` but those in `kept`;
// links are left alone (they are no folder of ours). How many were removed.
int removeAllBut(const QString& downloads, const QSet<QString>& kept = {});

}  // namespace PZWebClientPartFolders
