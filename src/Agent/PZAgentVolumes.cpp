/*
 * Lists the mounted volumes that Qt reports as ready and local, and finds a readable name for a
 * mount path.
 */
#include "Agent/PZAgentVolumes.h"

#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

namespace {
bool isNetworkFileSystem(const QByteArray& type)
{
    // Matched exactly against the type name Qt reports; a type that is not in this set counts as
    // local.
    static const QSet<QByteArray> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs",
                                             "9p", "fuse.sshfs", "sshfs", "fuse.rclone", "davfs", "fuse.davfs2"};
    return network.contains(type);
}
}

QStringList mountedLocalVolumePaths()
{
    QStringList paths;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !isNetworkFileSystem(volume.fileSystemType()))
            paths << volume.rootPath();
    }
    return paths;
}

QString displayNameOfVolume(const QString& mountPath)
{
    const QString label = QStorageInfo(mountPath).name();
    if (!label.isEmpty())
        return label;
    // An unlabelled volume at /media/disk1 is shown as "disk1".
    const QString last = QFileInfo(mountPath).fileName();
    return last.isEmpty() ? mountPath : last;
}
