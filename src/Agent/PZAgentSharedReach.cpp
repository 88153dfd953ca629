/*
 * Decides whether a path lies in a shared folder by comparing link-free paths as text. The
 * constructor resolves the roots, realPathInReach resolves the path asked about, and
 * containsRealPath compares the two, so whoever calls the latter directly must resolve the path
 * first. With no roots, nothing is in reach.
 */
#include "Agent/PZAgentSharedReach.h"

#include "Agent/PZAgentInformation.h"
#include "Platform/Paths.h"

#include <QFileInfo>

PZAgentSharedReach PZAgentSharedReach::ofInformation(const PZAgentInformation& information)
{
    QStringList roots;
    if (information.sharesNothing()) {
        // Specific folders, none chosen.
    } else if (!information.hasFolders()) {
        roots << Paths::homeFolder();
    } else {
        for (const QVariantMap& folder : information.getPreferencesFolders())
            roots << folder.value(QStringLiteral("path")).toString();
    }
    return PZAgentSharedReach(roots);
}

PZAgentSharedReach::PZAgentSharedReach(const QStringList& roots)
{
    for (const QString& root : roots) {
        // A root that is gone reaches nothing.
        const QString real = root.isEmpty() ? QString() : QFileInfo(root).canonicalFilePath();
        if (!real.isEmpty())
            m_roots << real;
    }
}

QString PZAgentSharedReach::realPathInReach(const QString& path) const
{
    if (path.isEmpty())
        return QString();
    const QString real = QFileInfo(path).canonicalFilePath();
    return !real.isEmpty() && containsRealPath(real) ? real : QString();
}

bool PZAgentSharedReach::containsRealPath(const QString& realPath) const
{
    for (const QString& root : m_roots) {
        if (realPath == root)
            return true;
        // The closing slash stops the root /data/a from matching /data/ab. The root "/" already
        // ends in one.
        const QString base = root.endsWith(u'/') ? root : root + u'/';
        if (!realPath.startsWith(base))
            continue;
        const QStringList below = realPath.mid(base.size()).split(u'/', Qt::SkipEmptyParts);
        bool hidden = false;
        // Names in the root itself are not tested, so a folder like /data/.work can be shared on
        // purpose. A hidden name rules out this root alone; a deeper root may still admit the
        // path.
        for (const QString& name : below)
            hidden = hidden || name.startsWith(u'.');
        if (!hidden)
            return true;
    }
    return false;
}
