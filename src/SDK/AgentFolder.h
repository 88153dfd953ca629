/*
 * Holds a name and a path that are set through the nested builder and have getters but no setters.
 */
#pragma once
// One shared folder of the agent configuration; an immutable value.
#include <QString>

class AgentFolder {
public:
    class Builder {
    public:
        Builder& setName(const QString& name);
        Builder& setPath(const QString& path);
        AgentFolder build() const;

    private:
        QString m_name;
        QString m_path;
    };

    AgentFolder() = default;
    static Builder builder() { return Builder(); }

    QString name() const { return m_name; }
    QString path() const { return m_path; }

    // Compares both strings exactly, so the same path under another name is a different folder.
    bool operator==(const AgentFolder& other) const = default;

private:
    QString m_name;
    QString m_path;
};
