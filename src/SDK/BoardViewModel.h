#pragma once
// One binder: its members and pages (loaded when the model is made), comments
// and the search within it.
#include "SDK/BoardRecord.h"
#include "SDK/BoardViewModelDelegate.h"
#include "SDK/UserModelBase.h"

#include <QHash>
#include <functional>

class BoardViewModel : public UserModelBase {
    Q_OBJECT
public:
    BoardViewModel(BoardViewModelDelegate* delegate, const CUserBoardPtr& board);

    // 10001 sent now; -1 not connected; 400 empty text or a binder the user no longer has.
    qint32 createInstantComment(const QString& text);
    // Queued in the outbox and sent when connected; 0 queued.
    qint32 createCommentOffline(const QString& text, const QString& mediaPath, quint64 mediaLength, const QString& uuid);
    // Always answered later through one of the two search callbacks.
    qint32 searchBoardWithKeyword(const QString& key);
    QList<CBoardUserPtr> getUsers() const;
    QList<CBoardPagePtr> getPages() const;
    QList<CBoardPagePtr> getPagesWithinGroup(const CBoardPagePtr& group) const;
    QString getBoardThumbnailPath() const;
    BoardRecord board_object() const;
    QHash<QString, CObjectFeedPtr>& board_feeds() { return m_boardFeeds; }
    void cleanup() override;

    bool isLoaded() const { return m_loaded; }

private:
    void load();
    void whenLoaded(std::function<void()> step);
    void failSearch(qint32 code, const QString& message, const QString& key);

    BoardViewModelDelegate* m_delegate;
    CUserBoardPtr m_board;
    QList<CBoardPagePtr> m_pages;                  // top level, in order
    QHash<qint64, QList<CBoardPagePtr>> m_groups;  // group sequence → its pages
    QHash<QString, CObjectFeedPtr> m_boardFeeds;
    QList<std::function<void()>> m_afterLoad;
    bool m_loaded = false;
};
