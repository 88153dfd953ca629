#pragma once
// The user's conversations (binders, chats, meets, invitations), contacts and
// teams from the local store, and their change callbacks.
#include "SDK/CUserGroup.h"
#include "SDK/UserContactModelDelegate.h"
#include "SDK/UserModelBase.h"

#include <QList>

class UserContactModel : public UserModelBase {
    Q_OBJECT
public:
    explicit UserContactModel(UserContactModelDelegate* delegate);

    QList<CUserBoardPtr> getConversations() const;
    // The first list's later pages still coming; the code of its failure, else 0.
    bool isListLoading() const;
    qint32 listLoadingFailure() const;
    CUserBoardPtr getUserBoardByBoardId(const QString& boardId) const;
    qint32 clearUnReadMessages(const CUserBoardPtr& board);
    QList<CUserContactPtr> searchContactsWithKeyword(const QString& key) const;
    QList<CUserGroupPtr> searchGroupWithKeyword(const QString& key) const;
    void cleanup() override;

    // From the session's store: kind is "created", "updated" or "deleted".
    void announceConversation(const QString& kind, const CUserBoardPtr& board);
    // A page of the first list's binders, told in one delivery.
    void announceListed(const QList<CUserBoardPtr>& boards);
    void announceContact(const QString& kind, const CUserContactPtr& contact);
    void announceListing(bool loading, qint32 code);

private:
    UserContactModelDelegate* m_delegate;
};
