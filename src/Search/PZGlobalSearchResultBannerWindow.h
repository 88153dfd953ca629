#pragma once
// The banner's own window: borderless, shadowed, above its parent window and
// never taking the keyboard, so typing stays in the search field.
#include <QWidget>

class PZGlobalSearchResultBannerWindow : public QWidget {
    Q_OBJECT
public:
    explicit PZGlobalSearchResultBannerWindow(QWidget* parent = nullptr);
    ~PZGlobalSearchResultBannerWindow() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
