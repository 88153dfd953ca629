#pragma once
// A text field drawn as a box with a 1-point grey rounded rim around its
// background colour (the sign-in view's fields).
#include <QColor>
#include <QLineEdit>

class LTTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit LTTextField(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_backgroundColor; }
    bool drawsBackground() const { return false; }

    // The rim and fill of both rounded fields.
    static void drawBezel(QPainter& painter, const QRectF& frame, const QColor& background);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor = Qt::white;
};
