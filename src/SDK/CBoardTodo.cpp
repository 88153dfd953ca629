/*
 * Makes to-dos from JSON, refreshes their name and writes them out. The binder id and sequence are
 * settled at construction, so applyJson() touches the name alone.
 */
#include "SDK/CBoardTodo.h"

#include "SDK/SdkJson.h"

using namespace Qt::Literals::StringLiterals;

CBoardTodo::CBoardTodo(const QString& boardId, qint64 sequence)
    : SdkObject(Kind::BoardTodo)
    , m_boardId(boardId)
    , m_sequence(sequence)
{
}

// The optional tells a missing number from a real 0: a sequence of 0 yields 0 and a valid to-do,
// while no sequence yields nullopt and fromJson() returns null.
std::optional<qint64> CBoardTodo::sequenceOf(const QJsonObject& json)
{
    qint64 sequence = 0;
    if (!SdkJson::read(json, "sequence"_L1, sequence))
        return std::nullopt;
    return sequence;
}

CBoardTodoPtr CBoardTodo::fromJson(const QJsonObject& json, const QString& parentBoardId)
{
    const auto sequence = sequenceOf(json);
    if (!sequence)
        return nullptr;
    auto todo = std::make_shared<CBoardTodo>(SdkJson::boardIdOf(json, parentBoardId), *sequence);
    todo->applyJson(json);
    return todo;
}

void CBoardTodo::applyJson(const QJsonObject& json)
{
    SdkJson::read(json, "name"_L1, m_name);
}

QJsonObject CBoardTodo::toJson() const
{
    QJsonObject json;
    SdkJson::put(json, "board_id"_L1, m_boardId);
    SdkJson::put(json, "sequence"_L1, m_sequence);
    SdkJson::put(json, "name"_L1, m_name);
    return json;
}
