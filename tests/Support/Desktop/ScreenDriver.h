#pragma once
// The user's hands and eyes on the test's X server: pointer, keyboard and
// window lookups through xdotool, pictures of the screen through ImageMagick.
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class ScreenDriver {
public:
    void click(const QPoint& at, int button = 1);
    void moveTo(const QPoint& at);
    void drag(const QPoint& from, const QPoint& to);
    // Typed key by key into whatever has the keyboard focus.
    void type(const QString& text);
    // A key or combination in xdotool's words ("Return", "ctrl+shift+4").
    void key(const QString& combination);
    void selectAllAndType(const QPoint& field, const QString& text);

    enum class By { Title,
                    Class };
    // Mapped windows whose title (or class) matches the regular expression `pattern`.
    QList<qulonglong> visibleWindows(const QString& pattern, By by = By::Title);
    QRect windowGeometry(qulonglong window);

    // The whole screen, or a part of it.
    QImage grab(const QRect& area = QRect());
    // Writes the screen to `path`; false when it could not.
    bool saveScreenshot(const QString& path);

    // What the last command printed on its error channel, for messages.
    QString lastError() const { return m_lastError; }

private:
    QByteArray run(const QString& program, const QStringList& arguments, bool* ok = nullptr);

    QString m_lastError;
};
