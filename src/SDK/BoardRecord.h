/*
 * Keeps a binder's id, resources and comments in a value with getters but no setters, so content
 * enters through the nested builder. A chain starts at builder(), collects in call order and ends
 * with build().
 */
#pragma once
// A binder with resources and comments as a value with a builder, for local
// placeholder feeds.
#include "SDK/BoardCommentRecord.h"
#include "SDK/BoardResourceRecord.h"

#include <QList>
#include <QString>

class BoardRecord {
public:
    // Being nested, it may write the record's private fields. Added items accumulate; a repeated
    // setId() replaces.
    class Builder {
    public:
        Builder& setId(const QString& id);
        Builder& addResources(const BoardResourceRecord& resource);
        Builder& addComments(const BoardCommentRecord& comment);
        BoardRecord build() const;

    private:
        QString m_id;
        QList<BoardResourceRecord> m_resources;
        QList<BoardCommentRecord> m_comments;
    };

    BoardRecord() = default;
    static Builder builder() { return Builder(); }

    QString id() const { return m_id; }
    QList<BoardResourceRecord> resources() const { return m_resources; }
    QList<BoardCommentRecord> comments() const { return m_comments; }

private:
    QString m_id;
    QList<BoardResourceRecord> m_resources;
    QList<BoardCommentRecord> m_comments;
};
