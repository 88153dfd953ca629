#pragma once
// One feed of a binder; one object per binder id and feed sequence. Placeholder
// feeds of uploads still in progress are made by the app and not shared.
#include "SDK/BoardResourceRecord.h"
#include "SDK/CBoardComment.h"
#include "SDK/CBoardPage.h"
#include "SDK/CBoardTodo.h"
#include "SDK/CBoardUser.h"
#include "SDK/ObjectFeedRecord.h"
#include "SDK/SdkObject.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class BoardViewModel;
class SdkObjectRegistry;
class CUserBoard;
using CUserBoardPtr = std::shared_ptr<CUserBoard>;
class CObjectFeed;
using CObjectFeedPtr = std::shared_ptr<CObjectFeed>;

class CObjectFeed : public SdkObject {
public:
    CObjectFeed(const QString& boardId, qint64 sequence);
    // A local placeholder feed owned by a binder's feed list.
    explicit CObjectFeed(BoardViewModel* delegate);

    // An object of its own, outside any registry; null without a "sequence".
    static CObjectFeedPtr fromJson(const QJsonObject& json, const QString& parentBoardId = {});
    static std::optional<qint64> sequenceOf(const QJsonObject& json);
    // Nested members, pages and the to-do are shared through the registry when one is given.
    void applyJson(const QJsonObject& json, SdkObjectRegistry* registry);
    QJsonObject toJson() const;

    qint32 getFeedType() const { return m_type; }
    quint64 getTimestamp() const { return m_timestamp; }
    QString getBoardId() const { return m_boardId; }
    qint64 getSequence() const { return m_sequence; }
    CBoardUserPtr getActor() const { return m_actor; }
    QString getActorId() const { return m_actorId; }
    QString getActorFirstName() const { return m_actorFirstName; }
    QString getActorLastName() const { return m_actorLastName; }
    QString getActorName() const { return m_actorName; }
    QString getActorEmail() const { return m_actorEmail; }
    QStringList getActorGroupNames() const { return m_actorGroupNames; }
    QUrl getActorPicture2X() const;
    CBoardUserPtr getEffectedUser() const;
    QList<CBoardUserPtr> getEffectedUsers() const { return m_effectedUsers; }
    // Whether the feed carries a list of affected members at all (it may be empty).
    bool hasEffectedUsers() const { return m_hasEffectedUsers; }
    QList<CBoardPagePtr> getPages() const { return m_pages; }
    CBoardPagePtr getOriginalPage() const { return m_originalPage; }
    QString getBoardName() const { return m_boardName; }
    QString getFileName() const { return m_fileName; }
    QString getFolderName() const { return m_folderName; }
    CBoardCommentPtr getPageComment() const { return m_pageComment; }
    CBoardCommentPtr getBoardComment() const { return m_boardComment; }
    CBoardTodoPtr getBoardTodo() const { return m_todo; }

    CBoardPagePtr getPage() const { return m_page; }
    qint32 getCountOfPageComments() const { return m_pageCommentCount; }
    CUserBoardPtr getBoard() const { return m_board.lock(); }
    CUserBoardPtr getUserBoard() const { return m_board.lock(); }
    QString getBoardThumbnailPath() const { return m_boardThumbnail; }
    BoardResourceRecord getBoardResource() const { return m_resource; }
    qint32 getBoardResourceConvertStatus() const { return m_resourceConvertStatus; }
    qint32 getBoardResourceTotalPagesNumber() const { return m_resourceTotalPages; }
    QString getPageTitle() const { return m_pageTitle; }
    QString uploadUUID() const { return m_uploadUUID; }

    // Fills a placeholder feed from the app's record (type, times, binder, actor,
    // first resource, first comment's client id as upload id).
    void setContent(const ObjectFeedRecord& content);
    void setUploadUUID(const QString& uuid) { m_uploadUUID = uuid; }
    void setFileName(const QString& name) { m_fileName = name; }
    void setFilePath(const QString& path) { m_filePath = path; }
    QString filePath() const { return m_filePath; }
    BoardViewModel* delegate() const { return m_delegate; }

    // The feed list that answers offline resource uploads for a placeholder feed.
    QPointer<QObject> feedlist_view;

private:
    QString m_boardId;  // set again only by setContent on a placeholder
    const qint64 m_sequence;
    BoardViewModel* const m_delegate = nullptr;
    const bool m_placeholder = false;
    std::weak_ptr<CUserBoard> m_board;
    qint32 m_type = 0;
    quint64 m_timestamp = 0;
    CBoardUserPtr m_actor;
    QString m_actorId;
    QString m_actorFirstName;
    QString m_actorLastName;
    QString m_actorName;
    QString m_actorEmail;
    QStringList m_actorGroupNames;
    QString m_actorPicture;
    CBoardUserPtr m_effectedUser;
    QList<CBoardUserPtr> m_effectedUsers;
    bool m_hasEffectedUsers = false;
    QList<CBoardPagePtr> m_pages;
    CBoardPagePtr m_originalPage;
    QString m_boardName;
    QString m_fileName;
    QString m_folderName;
    CBoardCommentPtr m_pageComment;
    CBoardCommentPtr m_boardComment;
    CBoardTodoPtr m_todo;
    CBoardPagePtr m_page;
    qint32 m_pageCommentCount = 0;
    QString m_boardThumbnail;
    BoardResourceRecord m_resource;
    qint32 m_resourceConvertStatus = 0;
    qint32 m_resourceTotalPages = 0;
    QString m_pageTitle;
    QString m_uploadUUID;
    QString m_filePath;
};

Q_DECLARE_METATYPE(CObjectFeedPtr)
