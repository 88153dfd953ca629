/*
 * Pairs a fixed binder id and sequence with a name that applyJson() may replace while others hold
 * the same pointer.
 */
#pragma once
// A to-do item; one object per binder id and sequence.
#include "SDK/SdkObject.h"

#include <QJsonObject>
#include <optional>

class CBoardTodo;
using CBoardTodoPtr = std::shared_ptr<CBoardTodo>;

class CBoardTodo : public SdkObject {
public:
    CBoardTodo(const QString& boardId, qint64 sequence);

    // Null without a "sequence".
    static CBoardTodoPtr fromJson(const QJsonObject& json, const QString& parentBoardId = {});
    static std::optional<qint64> sequenceOf(const QJsonObject& json);
    void applyJson(const QJsonObject& json);
    QJsonObject toJson() const;

    QString getBoardId() const { return m_boardId; }
    qint64 getSequence() const { return m_sequence; }
    QString getName() const { return m_name; }

private:
    // These two identify the item and are const, so a different sequence needs a new object and
    // one to-do cannot be assigned to another.
    const QString m_boardId;
    const qint64 m_sequence;
    QString m_name;
};

Q_DECLARE_METATYPE(CBoardTodoPtr)
