#pragma once
// A user as a value with a builder, for local placeholder feeds.
#include <QString>

class UserRecord {
public:
    class Builder {
    public:
        Builder& setId(const QString& id);
        UserRecord build() const;

    private:
        QString m_id;
    };

    UserRecord() = default;
    static Builder builder() { return Builder(); }

    QString id() const { return m_id; }

private:
    QString m_id;
};
