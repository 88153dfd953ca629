#pragma once
// The local volumes offered as drives at the top of an all-folders listing.
#include <QString>
#include <QStringList>

// Mount paths of the mounted, ready local volumes; network file systems are left out.
QStringList mountedLocalVolumePaths();
// The volume's label, or the last name of its mount path ("/" for the root).
QString displayNameOfVolume(const QString& mountPath);
