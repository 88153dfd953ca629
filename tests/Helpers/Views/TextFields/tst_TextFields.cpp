/*
 * Checks small text input widgets: focus announcements, a progress spinner that stands in for a
 * search field's clear button, and the look of text fields, a placeholder and a comment box. The
 * search field tells its delegate and a notification center of a focus gain, and both write into
 * one list so that their order can be compared. Drawing is checked by grabbing widgets into
 * images, which are compared with one another or read at single pixels, with no stored pictures.
 */
#include "Helpers/Views/LTSecureTextField.h"
#include "Helpers/Views/LTTextField.h"
#include "Helpers/Views/PZChatInputView.h"
#include "Helpers/Views/PZCommentInputView.h"
#include "Helpers/Views/PZSearchField.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Helpers/Views/SearchFieldSpinner.h"
#include "Support/ImageCompare.h"
#include "Support/TestFont.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace {

class RecordingDelegate : public PZSearchFieldDelegate {
public:
    // Not owned. It must point at a list before the field gains focus, since the callback appends
    // through it.
    QStringList* events = nullptr;
    void controlDidBecomeFirstResponder(const Notification& note) override
    {
        events->append(QStringLiteral("delegate:") + note.name);
    }
};

// Focus moves only in an active window, so the caller waits for activation first. Running the
// events lets pending handlers finish before the list is read.
void focus(QWidget* widget)
{
    widget->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
}

}  // namespace

class tst_TextFields : public QObject {
    Q_OBJECT
private slots:
    void searchFieldAnnouncesEachFocusGain()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // The field posts to the center it was handed, not to the shared one.
        NotificationCenter center;
        auto* field = new PZSearchField(&center);
        auto* other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The field comes first in the window and may already have focus once the window is
        // active. Moving it away makes the next focus a real gain.
        focus(other);

        QStringList events;
        RecordingDelegate delegate;
        delegate.events = &events;
        field->setExtendDelegate(&delegate);
        QObject observer;
        center.addObserver(&observer, QStringLiteral("ControlDidBecomeFirstResponderNotification"),
                           [&](const Notification& note) {
                               QCOMPARE(note.object, field);
                               events.append(QStringLiteral("posted"));
                           });
        // A post to the shared center would add an entry of its own and break the exact comparison
        // below.
        NotificationCenter::defaultCenter()->addObserver(
            &observer, QStringLiteral("ControlDidBecomeFirstResponderNotification"),
            [&](const Notification&) { events.append(QStringLiteral("posted to the shared center")); });

        focus(field);
        QCOMPARE(events, (QStringList{"delegate:ControlDidBecomeFirstResponderNotification", "posted"}));
        focus(field);  // already focused: no new gain
        QCOMPARE(events.size(), 2);
        focus(other);
        QCOMPARE(events.size(), 2);
        // Without a delegate the notification is still posted, so this gain adds one entry instead
        // of two.
        field->setExtendDelegate(nullptr);
        focus(field);
        QCOMPARE(events, (QStringList{"delegate:ControlDidBecomeFirstResponderNotification", "posted", "posted"}));
    }

    void spinnerTakesTheClearButtonsPlace()
    {
        QWidget superview;
        superview.resize(300, 100);
        auto* field = new PZSearchField(nullptr, &superview);
        field->setGeometry(10, 20, 200, 24);
        QVERIFY(field->isClearButtonEnabled());

        SearchFieldSpinner::showProgressIndicator(field);
        // The second call must replace the spinner, not put another beside it.
        SearchFieldSpinner::showProgressIndicator(field);
        QApplication::processEvents();  // the first spinner is deleted later
        QCOMPARE(superview.findChildren<PZSpinningIndicatorView*>().size(), 1);
        PZSpinningIndicatorView* spinner = SearchFieldSpinner::progressIndicator(field);
        QVERIFY(spinner && spinner->isAnimating());
        QVERIFY(!field->isClearButtonEnabled());
        // 18 points from the field's right end, centred on it.
        QCOMPARE(spinner->geometry(), QRect(192, 24, 13, 14));

        SearchFieldSpinner::hideProgressIndicator(field);
        QVERIFY(!SearchFieldSpinner::progressIndicator(field));
        QVERIFY(field->isClearButtonEnabled());
    }

    // Heights of 22 and 24 take the small spinner, 19 and 16 the mini one. The enum travels as an
    // int, so the column needs no registered type of its own.
    void spinnerFollowsTheFieldsControlSize_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("side");
        QTest::newRow("regular field") << 24 << int(PZSpinningIndicatorView::ControlSize::Small) << 13.0;
        QTest::newRow("just regular") << 22 << int(PZSpinningIndicatorView::ControlSize::Small) << 13.0;
        QTest::newRow("small field") << 19 << int(PZSpinningIndicatorView::ControlSize::Mini) << 10.0;
        QTest::newRow("mini field") << 16 << int(PZSpinningIndicatorView::ControlSize::Mini) << 10.0;
    }

    void spinnerFollowsTheFieldsControlSize()
    {
        QFETCH(int, height);
        QFETCH(int, size);
        QFETCH(qreal, side);
        QWidget superview;
        superview.resize(300, 100);
        auto* field = new PZSearchField(nullptr, &superview);
        field->setGeometry(10, 20, 200, height);
        SearchFieldSpinner::showProgressIndicator(field);
        PZSpinningIndicatorView* spinner = SearchFieldSpinner::progressIndicator(field);
        QVERIFY(spinner);
        QCOMPARE(int(spinner->controlSize()), size);
        // The 13 by 14 frame holds a small spinner whole, a mini one in 10 points.
        QCOMPARE(PZSpinningIndicatorView::spinnerSide(spinner->controlSize(), QSizeF(spinner->size())), side);
    }

    void secureFieldDrawsTheSameBox()
    {
        LTTextField plain;
        LTSecureTextField secure;
        // The cast gives both pointers one type, which the braced list needs. Font and size are
        // the same and neither field has text, so the secure field's masking cannot make a
        // difference.
        for (LTTextField* field : {&plain, static_cast<LTTextField*>(&secure)}) {
            field->setFont(TestFont::dejaVuSans(12));
            field->resize(160, 24);
        }
        const QImage a = plain.grab().toImage();
        QVERIFY(ImageCompare::compareImages(a, secure.grab().toImage(), 0).passed());
        // A grey rim on the edge, the background inside.
        const QColor rim = a.pixelColor(80, 0);
        QVERIFY2(rim.red() < 160 && rim.red() > 100, qPrintable(rim.name()));
        QCOMPARE(a.pixelColor(80, 3), QColor(Qt::white));
        QCOMPARE(secure.echoMode(), QLineEdit::Password);
    }

    void chatPlaceholderShowsWhileEmpty()
    {
        PZChatInputView view;
        view.resize(200, 60);
        view.setPlaceHolder(QStringLiteral("Add a comment"));
        // An inset of 6 on the left leaves 194 of the 200 points of width.
        QCOMPARE(view.placeHolderRect().x(), 6.0);
        QCOMPARE(view.placeHolderRect().width(), 194.0);
        QCOMPARE(view.font().pointSize(), 12);
        const QImage empty = view.grab().toImage();
        // A view without a placeholder is the counterpart: were the two images alike, the
        // placeholder would not have been drawn.
        PZChatInputView blank;
        blank.resize(200, 60);
        QVERIFY(!ImageCompare::compareImages(empty, blank.grab().toImage()).passed());

        // Setting and clearing text takes the view through its filled state; the placeholder has
        // to come back just as it was first drawn.
        view.setPlainText(QStringLiteral("x"));
        view.clear();
        QVERIFY(ImageCompare::compareImages(view.grab().toImage(), empty).passed());
        QVERIFY(!view.acceptRichText());
    }

    // The box is the scroll view's frame grown by 5 on each side: 100 by 50 at (20, 10) becomes
    // 110 by 60 at (15, 5). With none set, an empty frame at the origin grows the same way into 10
    // by 10 at (-5, -5).
    void commentBoxSurroundsTheScrollView()
    {
        PZCommentInputView view;
        view.resize(200, 100);
        QCOMPARE(view.boxRect(), QRectF(-5, -5, 10, 10));
        auto* scroll = new QWidget(&view);
        scroll->setGeometry(20, 10, 100, 50);
        view.setInputScrollView(scroll);
        QCOMPARE(view.boxRect(), QRectF(15, 5, 110, 60));
    }
};

QTEST_MAIN(tst_TextFields)
#include "tst_TextFields.moc"
