// The ring pulse as numbers: where each ring is in its cycle at a given time,
// and its size, opacity and border there.
#include "MeetRing/PZMeetRingAnimation.h"

#include <QtTest>

// The expected values follow one rule. The phase is the seconds plus 0.2 for ring 0 or 0.7 for
// ring 1, with whole cycles dropped. With e as the eased phase, the scale is 1 + 0.8e, the opacity
// 1 - e and the border 6 - 5e.
class tst_PZMeetRingAnimation : public QObject {
    Q_OBJECT
private slots:
    void frames_data()
    {
        QTest::addColumn<int>("ring");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("phase");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<double>("border");
        // Eased progress: 0.2 -> 0.08166, 0.7 -> 0.81260, 0.5 -> 0.5.
        QTest::newRow("ring 0, first frame") << 0 << 0.0 << 0.2 << 1.0 + 0.8 * 0.08166 << 1 - 0.08166 << 6 - 5 * 0.08166;
        QTest::newRow("ring 1, first frame") << 1 << 0.0 << 0.7 << 1.0 + 0.8 * 0.81260 << 1 - 0.81260 << 6 - 5 * 0.81260;
        // 0.2 + 0.3 gives phase 0.5, where e is 0.5 too: scale 1.4, opacity 0.5, border 3.5.
        QTest::newRow("ring 0, half way") << 0 << 0.3 << 0.5 << 1.4 << 0.5 << 3.5;
        QTest::newRow("ring 0, a new cycle") << 0 << 0.8 << 0.0 << 1.0 << 1.0 << 6.0;
        QTest::newRow("ring 1, a new cycle") << 1 << 0.3 << 0.0 << 1.0 << 1.0 << 6.0;
        // 0.7 + 40.8 = 41.5, so 41 whole cycles drop out and phase 0.5 is left.
        QTest::newRow("ring 1, many cycles on") << 1 << 40.8 << 0.5 << 1.4 << 0.5 << 3.5;
    }
    void frames()
    {
        QFETCH(int, ring);
        QFETCH(double, seconds);
        QFETCH(double, phase);
        QFETCH(double, scale);
        QFETCH(double, opacity);
        QFETCH(double, border);
        const PZMeetRingFrame f = PZMeetRingAnimation::frame(ring, seconds);
        // The phase is plain arithmetic and gets a tight tolerance; the values below rest on eased
        // figures rounded to five decimals, so they get a wider one.
        QVERIFY2(qAbs(f.phase - phase) < 1e-6, qPrintable(QString::number(f.phase)));
        QVERIFY2(qAbs(f.scale - scale) < 1e-4, qPrintable(QString::number(f.scale)));
        QVERIFY2(qAbs(f.opacity - opacity) < 1e-4, qPrintable(QString::number(f.opacity)));
        QVERIFY2(qAbs(f.borderWidth - border) < 1e-4, qPrintable(QString::number(f.borderWidth)));
    }

    void ringsStayHalfACycleApart()
    {
        // The scale jumps from 1.8 to 1.0 where ring 1 wraps, at 0.3, 1.3 and 2.3 seconds. No
        // multiple of 0.037 falls there, so rounding cannot put the two frames on different sides
        // of the jump.
        for (double t = 0; t < 3; t += 0.037) {
            const PZMeetRingFrame later = PZMeetRingAnimation::frame(0, t + 0.5);
            const PZMeetRingFrame ring1 = PZMeetRingAnimation::frame(1, t);
            QVERIFY2(qAbs(later.scale - ring1.scale) < 1e-9, qPrintable(QString::number(t)));
            // Each pulse lasts one second.
            QVERIFY(qAbs(PZMeetRingAnimation::frame(1, t + 1).scale - ring1.scale) < 1e-9);
        }
        // Both show in the first frame, at different sizes.
        QVERIFY(PZMeetRingAnimation::frame(0, 0).opacity > 0);
        QVERIFY(PZMeetRingAnimation::frame(1, 0).opacity > 0);
        QVERIFY(PZMeetRingAnimation::frame(0, 0).scale < PZMeetRingAnimation::frame(1, 0).scale);
    }

    void easingStartsAndEndsSlowly()
    {
        // The fuzzy comparison is relative, so against 0.0 it passes only for an exact zero.
        QCOMPARE(PZMeetRingAnimation::easeInEaseOut(0), 0.0);
        QCOMPARE(PZMeetRingAnimation::easeInEaseOut(1), 1.0);
        QVERIFY(qAbs(PZMeetRingAnimation::easeInEaseOut(0.5) - 0.5) < 1e-9);
        QVERIFY(PZMeetRingAnimation::easeInEaseOut(0.1) < 0.1);
        QVERIFY(PZMeetRingAnimation::easeInEaseOut(0.9) > 0.9);
    }

    void ringGrowsFromInsideTheAvatar()
    {
        const QRectF avatar(50, 50, 100, 100);
        // At scale 1.0 the ring is the avatar inset by 4 on each side: 50 + 4 = 54 and 100 - 8 =
        // 92.
        QCOMPARE(PZMeetRingAnimation::scaledRect(avatar, 1.0), QRectF(54, 54, 92, 92));
        const QRectF grown = PZMeetRingAnimation::scaledRect(avatar, 1.8);
        QCOMPARE(grown.center(), avatar.center());
        QVERIFY(qAbs(grown.width() - 92 * 1.8) < 1e-9);
    }
};

QTEST_APPLESS_MAIN(tst_PZMeetRingAnimation)
#include "tst_PZMeetRingAnimation.moc"
