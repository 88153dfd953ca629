#pragma once
// Base of every SDK data object. Objects are shared (std::shared_ptr) and kept
// once per id by SdkObjectRegistry; the app may attach its own values to them.
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <memory>

class SdkObject {
public:
    enum class Kind {
        UserBoard,
        ObjectFeed,
        BoardUser,
        UserContact,
        UserGroup,
        BoardPage,
        BoardTodo,
        BoardComment,
        SessionRoster,
        Entry,
        UserAgent,
        UserBoardCategory,
    };

    virtual ~SdkObject();
    SdkObject(const SdkObject&) = delete;
    SdkObject& operator=(const SdkObject&) = delete;

    // Fixed for the object's life, so it may be read from any thread.
    Kind kind() const { return m_kind; }

    QVariant attachedValue(const QString& key) const;
    void setAttachedValue(const QString& key, const QVariant& value);

protected:
    explicit SdkObject(Kind kind);

private:
    const Kind m_kind;
    QHash<QString, QVariant> m_attached;
};

using SdkObjectPtr = std::shared_ptr<SdkObject>;
Q_DECLARE_METATYPE(SdkObjectPtr)
