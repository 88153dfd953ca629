#pragma once
// The bar under the timeline with the four attach buttons. The pointer over a
// button swaps in its highlighted image and names the button; entering and
// leaving the buttons' area is announced so the attach bar can follow.
#include "Helpers/Views/PZView.h"

#include <QList>
#include <QRect>
#include <QString>

class PZCursorButton;

class PZTimelineStatusBarView : public PZView {
    Q_OBJECT
public:
    enum Button { Upload = 0,
                  Clip = 1,
                  Record = 2,
                  Meet = 3 };
    static constexpr int kButtonCount = 4;
    static constexpr int kHeight = 40;

    // The button under the point, or -1.
    static int buttonAtPoint(const QList<QRect>& frames, const QPoint& point);
    static QRect buttonsArea(const QList<QRect>& frames);
    static QList<QRect> buttonFrames(const QSize& size);
    static QString imageName(int button, bool hover);
    static QString tipKey(int button);

    explicit PZTimelineStatusBarView(QWidget* parent = nullptr);

    PZCursorButton* button(int index) const { return m_buttons.at(index); }
    PZCursorButton* uploadFileButton() const { return m_buttons.at(Upload); }
    PZCursorButton* clipScreenButton() const { return m_buttons.at(Clip); }
    PZCursorButton* recordButton() const { return m_buttons.at(Record); }
    PZCursorButton* meetButton() const { return m_buttons.at(Meet); }
    int hoveredButton() const { return m_hovered; }
    bool pointerInButtonsArea() const { return m_inArea; }

    // The pointer moved to this point of the bar; outside the bar when it left.
    void pointerMovedTo(const QPoint& point);

signals:
    void mouseEnteredButtons();
    void mouseExitedButtons();
    void updateButtonWithTitle(int button, const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QRect> currentFrames() const;
    void showImages(int hovered);

    QList<PZCursorButton*> m_buttons;
    int m_hovered = -1;
    bool m_inArea = false;
};
