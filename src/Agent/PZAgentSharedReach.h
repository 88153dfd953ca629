#pragma once
// How far the user's devices may see into this computer: inside one of the
// shared folders, or the home folder when every folder is shared. Links are
// followed before the check, and nothing below a root whose name starts with
// "." is in reach.
#include <QString>
#include <QStringList>

class PZAgentInformation;

class PZAgentSharedReach {
public:
    // The shared folders, or the home folder when every folder is shared.
    static PZAgentSharedReach ofInformation(const PZAgentInformation& information);
    explicit PZAgentSharedReach(const QStringList& roots);

    // The real place of an existing item in reach; empty otherwise.
    QString realPathInReach(const QString& path) const;
    // Whether a real (link-free) path lies in reach.
    bool containsRealPath(const QString& realPath) const;
    QStringList roots() const { return m_roots; }

private:
    QStringList m_roots;
};
