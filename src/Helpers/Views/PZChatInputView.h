#pragma once
// A multi-line plain-text input that shows a placeholder while empty.
#include <QColor>
#include <QTextEdit>

class PZChatInputView : public QTextEdit {
    Q_OBJECT
public:
    explicit PZChatInputView(QWidget* parent = nullptr);

    void setPlaceHolder(const QString& text);
    QString placeHolder() const { return m_placeHolder; }
    // An invalid colour means the stock grey.
    void setPlaceHolderTextColor(const QColor& color);
    QColor placeHolderTextColor() const { return m_placeHolderTextColor; }

    // Where the placeholder is drawn, in viewport coordinates.
    QRectF placeHolderRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_placeHolder;
    QColor m_placeHolderTextColor;
};
