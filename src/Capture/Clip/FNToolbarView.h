#pragma once
// The clip toolbar built in code: "Clip Screen Area" and "Clip Full Screen"
// side by side, holding to the toolbar's top right corner when it is resized.
// It wires nothing: whoever shows it connects the buttons.
#include <QWidget>

class QPushButton;

class FNToolbarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 129;
    static constexpr int kButtonHeight = 30;
    static constexpr int kFullButtonX = 139;

    explicit FNToolbarView(const QRect& frame, QWidget* parent = nullptr);
    ~FNToolbarView() override;

    QPushButton* clipAreaButton() const { return m_clipAreaButton; }
    QPushButton* clipFullButton() const { return m_clipFullButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* makeButton(const QString& key, int x);

    int m_laidOutWidth = 0;
    QPushButton* m_clipAreaButton;
    QPushButton* m_clipFullButton;
};
