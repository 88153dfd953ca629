#pragma once
// The save-to-binder window. Its frame is never pulled back onto a screen, so
// it can slide partly or wholly above the top edge before it closes.
#include <QWidget>

class PZUploadFileWindow : public QWidget {
    Q_OBJECT
public:
    explicit PZUploadFileWindow(QWidget* parent = nullptr);

    // The frame the window takes for `proposed`: always `proposed` itself.
    static QRect constrainFrameRect(const QRect& proposed);

signals:
    void windowWillClose();

protected:
    void closeEvent(QCloseEvent* event) override;
};
