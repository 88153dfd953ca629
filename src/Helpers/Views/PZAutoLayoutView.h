#pragma once
// A view that keeps itself filling its parent, with no margins.
#include <QPointer>
#include <QWidget>

class PZAutoLayoutView : public QWidget {
    Q_OBJECT
public:
    explicit PZAutoLayoutView(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pinToParent();

    QPointer<QWidget> m_pinnedTo;
};
