#pragma once
// The web client's routes under the service base URL. Ids, e-mail addresses
// and session keys are percent-encoded so that they can only ever fill their
// own place in the route.
#include <QString>

class QUrl;

class PZWebRoutes {
public:
    // baseURL: scheme and host, no trailing "/".
    explicit PZWebRoutes(QString baseURL);

    QString openBoard(const QString& boardId) const;
    QString openTimeline() const;
    QString openMeetModule() const;
    QString startChatWithEmail(const QString& email) const;
    QString openToDoWithBoardId(const QString& boardId, qint64 todoSequence) const;
    QString openPageWithBoardId(const QString& boardId, qint64 pageSequence) const;
    // The binder's timeline; the feed is not part of the route.
    QString openFeedWithBoardId(const QString& boardId, qint64 feedSequence) const;
    QString openTeamWithTeamId(const QString& teamId) const;
    QString startMeetWithEmail(const QString& email) const;
    QString startMeet() const;
    QString joinMeet(const QString& sessionKey) const;
    QString endMeet(const QString& sessionKey) const;
    QString leaveMeet(const QString& sessionKey) const;

    // What a log line may show of a route: no query, no session key.
    static QString logForm(const QString& url);
    // The binder a page of the web client shows (its timeline or one of its
    // pages), else empty.
    static QString boardIdOf(const QUrl& url);

private:
    QString m_baseURL;
};
