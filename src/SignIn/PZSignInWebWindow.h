#pragma once
// The window of a web sign-in: a top-level window that one web view fills,
// kept when closed so its controller can show it again.
#include <QSize>

class QWebEngineView;
class QWidget;

class PZSignInWebWindow {
public:
    // Makes the web engine's shared GL context first, so the view draws with it.
    static PZSignInWebWindow create(QSize size);

    QWidget* window = nullptr;
    QWebEngineView* view = nullptr;
};
