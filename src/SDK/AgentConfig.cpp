/*
 * Converts the configuration to compact JSON and back. The builder gathers values and build()
 * copies them, so a builder can be used again; data() writes the form that parseFromData() reads.
 * Parsing is all or nothing: one known key with a value of the wrong type rejects the whole input.
 */
#include "SDK/AgentConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

AgentConfig::Builder& AgentConfig::Builder::setPasscode(const QString& passcode)
{
    m_passcode = passcode;
    return *this;
}

AgentConfig::Builder& AgentConfig::Builder::addFolders(const AgentFolder& folder)
{
    m_folders.append(folder);
    return *this;
}

AgentConfig AgentConfig::Builder::build() const
{
    AgentConfig config;
    config.m_passcode = m_passcode;
    config.m_folders = m_folders;
    return config;
}

QByteArray AgentConfig::data() const
{
    QJsonObject json;
    // An unset passcode writes no key, while an empty one that was set is written as "", so the
    // difference survives a round trip.
    if (m_passcode)
        json.insert("passcode"_L1, *m_passcode);
    QJsonArray folders;
    for (const AgentFolder& folder : m_folders)
        folders.append(QJsonObject{{"name"_L1, folder.name()}, {"path"_L1, folder.path()}});
    json.insert("folders"_L1, folders);
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

std::optional<AgentConfig> AgentConfig::parseFromData(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject json = document.object();
    AgentConfig config;
    if (json.contains("passcode"_L1)) {
        const QJsonValue passcode = json.value("passcode"_L1);
        // A key holding null is present but no string, so it is rejected, unlike a missing key.
        if (!passcode.isString())
            return std::nullopt;
        config.m_passcode = passcode.toString();
    }
    if (json.contains("folders"_L1)) {
        const QJsonValue folders = json.value("folders"_L1);
        if (!folders.isArray())
            return std::nullopt;
        for (const QJsonValue& item : folders.toArray()) {
            if (!item.isObject())
                return std::nullopt;
            const QJsonObject folder = item.toObject();
            const QJsonValue name = folder.value("name"_L1);
            const QJsonValue path = folder.value("path"_L1);
            // A missing name or path is accepted and becomes an empty string; one that is present
            // as a number or null is refused.
            if ((!name.isUndefined() && !name.isString()) || (!path.isUndefined() && !path.isString()))
                return std::nullopt;
            config.m_folders.append(AgentFolder::builder().setName(name.toString()).setPath(path.toString()).build());
        }
    }
    return config;
}
