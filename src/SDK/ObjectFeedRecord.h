/*
 * Keeps construction and reading apart: Builder holds a second set of the same fields, and the
 * record itself offers getters only.
 */
#pragma once
// The content of a local placeholder feed as a value with a builder.
#include "SDK/BoardRecord.h"
#include "SDK/UserRecord.h"

class ObjectFeedRecord {
public:
    // A field added to the record has to be added here and copied in build() as well, or it
    // silently stays at its default.
    class Builder {
    public:
        Builder& setBoard(const BoardRecord& board);
        Builder& setActor(const UserRecord& actor);
        // All three times are in milliseconds and independent of each other; setting one does not
        // fill the others.
        Builder& setCreatedTime(quint64 milliseconds);
        Builder& setUpdatedTime(quint64 milliseconds);
        Builder& setTimestamp(quint64 milliseconds);
        Builder& setType(qint32 type);
        ObjectFeedRecord build() const;

    private:
        BoardRecord m_board;
        UserRecord m_actor;
        quint64 m_createdTime = 0;
        quint64 m_updatedTime = 0;
        quint64 m_timestamp = 0;
        qint32 m_type = 0;
    };

    ObjectFeedRecord() = default;
    static Builder builder() { return Builder(); }

    // Getters return copies, so changing the result leaves the record untouched.
    BoardRecord board() const { return m_board; }
    UserRecord actor() const { return m_actor; }
    quint64 createdTime() const { return m_createdTime; }
    quint64 updatedTime() const { return m_updatedTime; }
    quint64 timestamp() const { return m_timestamp; }
    qint32 type() const { return m_type; }

private:
    BoardRecord m_board;
    UserRecord m_actor;
    quint64 m_createdTime = 0;
    quint64 m_updatedTime = 0;
    quint64 m_timestamp = 0;
    qint32 m_type = 0;
};
