#pragma once
// A board resource (an uploaded file) as a value with a builder.
#include <QString>

class BoardResourceRecord {
public:
    class Builder {
    public:
        Builder& setName(const QString& name);
        Builder& setSequence(qint64 sequence);
        BoardResourceRecord build() const;

    private:
        QString m_name;
        qint64 m_sequence = 0;
    };

    BoardResourceRecord() = default;
    static Builder builder() { return Builder(); }

    QString name() const { return m_name; }
    qint64 sequence() const { return m_sequence; }

private:
    QString m_name;
    qint64 m_sequence = 0;
};
