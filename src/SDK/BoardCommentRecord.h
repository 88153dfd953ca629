#pragma once
// A comment as a value with a builder, for local placeholder feeds.
#include <QString>

class BoardCommentRecord {
public:
    class Builder {
    public:
        Builder& setClientUuid(const QString& uuid);
        Builder& setResourcePath(const QString& path);
        BoardCommentRecord build() const;

    private:
        QString m_clientUuid;
        QString m_resourcePath;
    };

    BoardCommentRecord() = default;
    static Builder builder() { return Builder(); }

    QString clientUuid() const { return m_clientUuid; }
    QString resourcePath() const { return m_resourcePath; }

private:
    QString m_clientUuid;
    QString m_resourcePath;
};
