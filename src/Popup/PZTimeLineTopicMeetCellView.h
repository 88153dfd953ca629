#pragma once
// One timeline row of a meet: title, update time, host, schedule line, and the
// buttons Accept, Reject, Join or Start. Reused for other meets.
#include <QLabel>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class PZButton;

class PZTimeLineTopicMeetCellView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowWidth = 320;
    static constexpr int kRowHeight = 64;

    struct Frames {
        QRect title, updateTime, host, duration, accept, reject, join, start;
    };
    static Frames framesFor(const QSize& size);

    explicit PZTimeLineTopicMeetCellView(QWidget* parent = nullptr);

    PZButton* acceptButton() const { return m_accept; }
    PZButton* rejectButton() const { return m_reject; }
    PZButton* joinButton() const { return m_join; }
    PZButton* startButton() const { return m_start; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* updateTimeLabel() const { return m_updateTime; }
    QLabel* hostLabel() const { return m_host; }
    QLabel* durationLabel() const { return m_duration; }

    QString boardId() const { return m_boardId; }
    void setBoardId(const QString& boardId) { m_boardId = boardId; }

    QSize sizeHint() const override { return {kRowWidth, kRowHeight}; }

signals:
    void acceptClicked(const QString& boardId);
    void rejectClicked(const QString& boardId);
    void joinClicked(const QString& boardId);
    void startClicked(const QString& boardId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QLabel* m_title;
    QLabel* m_updateTime;
    QLabel* m_host;
    QLabel* m_duration;
    PZButton* m_accept;
    PZButton* m_reject;
    PZButton* m_join;
    PZButton* m_start;
    QString m_boardId;
};
