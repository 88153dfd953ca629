#pragma once
// The agent configuration message: an optional passcode and the shared folders,
// stored as compact UTF-8 JSON.
#include "SDK/AgentFolder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

class AgentConfig {
public:
    class Builder {
    public:
        Builder& setPasscode(const QString& passcode);
        Builder& addFolders(const AgentFolder& folder);
        AgentConfig build() const;

    private:
        std::optional<QString> m_passcode;
        QList<AgentFolder> m_folders;
    };

    AgentConfig() = default;
    static Builder builder() { return Builder(); }
    // std::nullopt for bytes that are not a configuration.
    static std::optional<AgentConfig> parseFromData(const QByteArray& bytes);

    QByteArray data() const;
    bool hasPasscode() const { return m_passcode.has_value(); }
    QString passcode() const { return m_passcode.value_or(QString()); }
    QList<AgentFolder> foldersList() const { return m_folders; }

private:
    std::optional<QString> m_passcode;
    QList<AgentFolder> m_folders;
};
