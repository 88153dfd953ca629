#pragma once
// One timeline row of an ordinary binder: picture, title, time, feed line,
// unread badge, and Accept and Reject for a pending invitation. The view is
// reused for other binders, so it remembers which binder it shows.
#include <QLabel>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class PZButton;
class PZBadgeImageView;
class PZCoverImageView;
class UWGroupChatPicView;

class PZTimeLineTopicCellView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowWidth = 320;
    static constexpr int kRowHeight = 64;
    // Distance of the feed line from the row's right edge.
    static constexpr int kSubTitleConstant = 35;
    static constexpr int kInvitationSubTitleConstant = 80;

    struct Frames {
        QRect picture, title, timestamp, subTitle, accept, reject;
        QPoint badgeTopRight;
    };
    // Top-left coordinates of a row of the given size.
    static Frames framesFor(const QSize& size, int subTitleConstant);

    explicit PZTimeLineTopicCellView(QWidget* parent = nullptr);

    QLabel* topicTextField() const { return m_topic; }
    QLabel* subTopicTextField() const { return m_subTopic; }
    QLabel* timestampTextField() const { return m_timestamp; }
    PZButton* acceptButton() const { return m_accept; }
    PZButton* rejectButton() const { return m_reject; }
    UWGroupChatPicView* groupChatPicView() const { return m_groupPic; }
    PZCoverImageView* coverImageView() const { return m_cover; }
    PZBadgeImageView* unreadBadgeView() const { return m_badge; }

    int subTitleConstraint() const { return m_subTitleConstant; }
    void setSubTitleConstraint(int constant);

    QString boardId() const { return m_boardId; }
    void setBoardId(const QString& boardId) { m_boardId = boardId; }

    QSize sizeHint() const override { return {kRowWidth, kRowHeight}; }
    // Again after the badge's text changed its width.
    void relayout();

signals:
    void acceptClicked(const QString& boardId);
    void rejectClicked(const QString& boardId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_topic;
    QLabel* m_subTopic;
    QLabel* m_timestamp;
    PZButton* m_accept;
    PZButton* m_reject;
    UWGroupChatPicView* m_groupPic;
    PZCoverImageView* m_cover;
    PZBadgeImageView* m_badge;
    int m_subTitleConstant = kSubTitleConstant;
    QString m_boardId;
};
