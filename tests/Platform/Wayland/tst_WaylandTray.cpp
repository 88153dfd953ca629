// In a Wayland session whose only tray is a StatusNotifierItem host (waybar),
// the status item goes into that tray from the program's X11 (XWayland) side:
// waybar draws it with its count, its activation opens a popover on screen,
// and its menu's entries run our actions.
#include "Platform/Popover.h"
#include "Popup/HUStatusItemPopup.h"
#include "Platform/StatusItem.h"

#include "Support/Wayland/WaylandSession.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QtTest>

namespace {

const QColor kBadge(220, 40, 40);
const QColor kPopover(20, 180, 90);

bool near(QRgb pixel, const QColor& color, int tolerance = 12)
{
    return qAbs(qRed(pixel) - color.red()) <= tolerance && qAbs(qGreen(pixel) - color.green()) <= tolerance
        && qAbs(qBlue(pixel) - color.blue()) <= tolerance;
}

int countNear(const QImage& image, const QRect& area, const QColor& color)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += near(image.pixel(x, y), color) ? 1 : 0;
    return count;
}

// The bounding box of the pixels near a colour inside an area; empty when none.
QRect areaNear(const QImage& image, const QRect& area, const QColor& color)
{
    QRect found;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (near(image.pixel(x, y), color))
                found |= QRect(x, y, 1, 1);
    return found;
}

QImage logo()
{
    QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 30, 200));
    return image;
}

}  // namespace

class tst_WaylandTray : public QObject {
    Q_OBJECT
public:
    explicit tst_WaylandTray(WaylandSession& session)
        : m_session(session)
    {
    }

private slots:
    void trayOfTheSessionIsTaken()
    {
        QVERIFY(StatusItem::isTrayAvailable());
        StatusItem item;
        QCOMPARE(item.backend(), StatusItem::Backend::Tray);
        QVERIFY(item.unavailableReason().isEmpty());
    }

    void countShowsInTheBar()
    {
        StatusItem item;
        item.setImage(logo());
        item.show();
        // Nothing of the badge's red is in the bar before the count.
        QVERIFY(QTest::qWaitFor([&] { return itemService().size() > 0; }, 20000));
        QImage before;
        QVERIFY(QTest::qWaitFor([&] {
            before = m_session.screen();
            return countNear(before, barArea(before), QColor(30, 30, 200)) > 50;
        },
                                20000));
        QCOMPARE(countNear(before, barArea(before), kBadge), 0);

        item.setText(QStringLiteral("7"));
        QImage after;
        QVERIFY2(QTest::qWaitFor([&] {
                     after = m_session.screen();
                     return countNear(after, barArea(after), kBadge) > 20;
                 },
                                 20000),
                 "the count's badge never showed in waybar");
    }

    void activationOpensThePopover()
    {
        // The program's own tray item and popover.
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, kPopover);
        content->setPalette(palette);
        HUStatusItemPopup popup(content, logo());
        popup.setContentSize(QSize(200, 150));
        // As it is while signed in.
        popup.setEnable(true);
        QCOMPARE(popup.statusItem()->backend(), StatusItem::Backend::Tray);
        QSignalSpy clicked(popup.statusItem(), &StatusItem::clicked);
        QString service;
        QVERIFY(QTest::qWaitFor([&] { return !(service = itemService()).isEmpty(); }, 20000));

        // What waybar sends on a left click.
        QVERIFY(callBus({QStringLiteral("--dest"), service, QStringLiteral("--object-path"),
                         QStringLiteral("/StatusNotifierItem"), QStringLiteral("--method"),
                         QStringLiteral("org.kde.StatusNotifierItem.Activate"), QStringLiteral("600"),
                         QStringLiteral("10")}));
        QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, 10000);
        QCOMPARE(clicked.first().at(0).value<Qt::MouseButton>(), Qt::LeftButton);
        QTRY_VERIFY(popup.popover()->isShown());
        const QRect frame = popup.popover()->frameGeometry();
        QImage shot;
        QVERIFY2(QTest::qWaitFor([&] {
                     shot = m_session.screen();
                     return countNear(shot, frame, kPopover) > frame.width() * frame.height() / 2;
                 },
                                 20000),
                 "the popover is not on screen");
    }

    // The host's click lands in the bar, not where XWayland last saw the
    // pointer: the popover hangs under the point the host gives, or in the
    // top right corner when the host gives none.
    void popoverHangsFromTheHostsPoint_data()
    {
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<int>("expectedCentreX");
        QTest::newRow("host point") << QPoint(700, 12) << 700;
        // What a host sends that does not know where it was clicked.
        QTest::newRow("no point") << QPoint(0, 0) << -1;
    }

    void popoverHangsFromTheHostsPoint()
    {
        QFETCH(QPoint, click);
        QFETCH(int, expectedCentreX);
        auto* content = new QWidget;
        HUStatusItemPopup popup(content, logo());
        popup.setContentSize(QSize(200, 150));
        popup.setEnable(true);
        QString service;
        QVERIFY(QTest::qWaitFor([&] { return !(service = itemService()).isEmpty(); }, 20000));
        // XWayland's pointer, far from the bar.
        QCursor::setPos(300, 600);
        QVERIFY(activate(service, click));
        QTRY_VERIFY_WITH_TIMEOUT(popup.popover()->isShown(), 10000);
        const QRect frame = popup.popover()->frameGeometry();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        if (expectedCentreX < 0)
            QCOMPARE(frame.right(), screen.right());
        else
            QVERIFY2(qAbs(frame.center().x() - expectedCentreX) <= 2, qPrintable(QString::number(frame.center().x())));
        QVERIFY2(frame.top() >= click.y() && frame.top() <= StatusItem::kIconHeight + 10,
                 qPrintable(QString::number(frame.top())));
        popup.hidePopover();
    }

    // waybar's own clicks on the icon: it sends the click's place inside the
    // icon, which is no place on the screen; the popover (left button) and
    // the menu (middle button) open by the icon all the same, not at the top
    // left corner.
    void waybarsClicksOpenByTheIcon_data()
    {
        QTest::addColumn<bool>("middle");
        QTest::newRow("left: the popover") << false;
        QTest::newRow("middle: the menu") << true;
    }

    void waybarsClicksOpenByTheIcon()
    {
        QFETCH(bool, middle);
        QProcess pointer;
        pointer.start(QStringLiteral("python3"), {QStringLiteral(RAVELO_SOURCE_DIR "/tests/Support/Wayland/virtual-pointer.py")});
        QVERIFY(answered(pointer));
        auto* content = new QWidget;
        HUStatusItemPopup popup(content, logo());
        popup.setContentSize(QSize(200, 150));
        popup.setEnable(true);
        QMenu menu;
        menu.addAction(QStringLiteral("Capture Screen"));
        menu.addAction(QStringLiteral("Quit Ravelo"));
        popup.setMenu(&menu);
        QSignalSpy clicked(popup.statusItem(), &StatusItem::clicked);
        // Where waybar draws the icon.
        QRect icon;
        QVERIFY2(QTest::qWaitFor([&] {
                     const QImage shot = m_session.screen();
                     icon = areaNear(shot, barArea(shot), QColor(30, 30, 200));
                     return icon.width() >= 10 && icon.height() >= 10;
                 },
                                 20000),
                 "the icon never showed in waybar");
        pointer.write(QStringLiteral("move %1 %2\nclick%3\n")
                          .arg(icon.center().x())
                          .arg(icon.center().y())
                          .arg(middle ? QStringLiteral(" middle") : QString())
                          .toLatin1());
        QVERIFY(answered(pointer) && answered(pointer));
        QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, 10000);
        QCOMPARE(clicked.first().at(0).value<Qt::MouseButton>(), middle ? Qt::MiddleButton : Qt::LeftButton);
        QRect opened;
        if (middle) {
            QTRY_VERIFY_WITH_TIMEOUT(menu.isVisible(), 10000);
            opened = menu.geometry();
            menu.hide();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(popup.popover()->isShown(), 10000);
            opened = popup.popover()->frameGeometry();
            popup.hidePopover();
        }
        // Under the bar, and reaching to the icon's side of the screen.
        const QString where = QStringLiteral("opened at %1,%2 %3x%4, the icon at %5,%6")
                                  .arg(opened.x())
                                  .arg(opened.y())
                                  .arg(opened.width())
                                  .arg(opened.height())
                                  .arg(icon.x())
                                  .arg(icon.y());
        QVERIFY2(opened.top() >= icon.top() && opened.top() <= 30 + 10, qPrintable(where));
        QVERIFY2(opened.right() >= icon.left() && opened.left() <= icon.right() + opened.width(), qPrintable(where));
        pointer.closeWriteChannel();
        QVERIFY(pointer.waitForFinished(5000));
    }

    // A click on the desktop, away from every window of ours, closes it.
    void popoverClosesOnAClickElsewhere()
    {
        // The pointer is on the seat before the popover opens, as a real one is.
        QProcess pointer;
        pointer.start(QStringLiteral("python3"), {QStringLiteral(RAVELO_SOURCE_DIR "/tests/Support/Wayland/virtual-pointer.py")});
        QVERIFY(answered(pointer));
        auto* content = new QWidget;
        HUStatusItemPopup popup(content, logo());
        popup.setContentSize(QSize(200, 150));
        popup.setEnable(true);
        QString service;
        QVERIFY(QTest::qWaitFor([&] { return !(service = itemService()).isEmpty(); }, 20000));
        QVERIFY(activate(service, QPoint(700, 12)));
        QTRY_VERIFY_WITH_TIMEOUT(popup.popover()->isShown(), 10000);
        QVERIFY(QTest::qWaitForWindowExposed(popup.popover()));
        // A click inside keeps it.
        const QPoint inside = popup.popover()->frameGeometry().center();
        pointer.write(QStringLiteral("move %1 %2\nclick\n").arg(inside.x()).arg(inside.y()).toLatin1());
        QVERIFY(answered(pointer) && answered(pointer));
        QTest::qWait(300);
        QVERIFY(popup.popover()->isShown());
        pointer.write("move 200 600\nclick\n");
        QVERIFY(answered(pointer) && answered(pointer));
        QTRY_VERIFY_WITH_TIMEOUT(!popup.popover()->isShown(), 5000);
        pointer.closeWriteChannel();
        QVERIFY(pointer.waitForFinished(5000));
    }

    // What waybar shows on hovering the icon: the program and the count.
    void toolTipNamesTheProgramAndTheCount()
    {
        auto* content = new QWidget;
        HUStatusItemPopup popup(content, logo());
        popup.setEnable(true);
        popup.updateText(QStringLiteral("7"), logo());
        QString service;
        QVERIFY(QTest::qWaitFor([&] { return !(service = itemService()).isEmpty(); }, 20000));
        QString out;
        QVERIFY(QTest::qWaitFor([&] {
            return callBus({QStringLiteral("--dest"), service, QStringLiteral("--object-path"),
                            QStringLiteral("/StatusNotifierItem"), QStringLiteral("--method"),
                            QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                            QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ToolTip")},
                           &out)
                && out.contains(QLatin1String("Ravelo: 7 unread"));
        },
                                10000));
    }

    // The host shows the item's own menu itself (a right click in waybar);
    // the popup's menu is that menu.
    void thePopupsMenuIsTheItemsMenu()
    {
        auto* content = new QWidget;
        HUStatusItemPopup popup(content, logo());
        QMenu menu;
        menu.addAction(QStringLiteral("Capture Screen"));
        menu.addAction(QStringLiteral("Quit Ravelo"));
        popup.setMenu(&menu);
        QString service;
        QVERIFY(QTest::qWaitFor([&] { return !(service = itemService()).isEmpty(); }, 20000));
        const QString layout = menuLayout(service);
        QVERIFY2(layout.contains(QLatin1String("Capture Screen")) && layout.contains(QLatin1String("Quit Ravelo")),
                 qPrintable(layout));
    }

    void menuEntriesRunOurActions()
    {
        StatusItem item;
        item.setImage(logo());
        QMenu menu;
        QAction* open = menu.addAction(QStringLiteral("Open Timeline"));
        menu.addAction(QStringLiteral("Quit Ravelo"));
        QSignalSpy triggered(open, &QAction::triggered);
        item.setContextMenu(&menu);
        item.show();
        QString service;
        QVERIFY(QTest::qWaitFor([&] { return !(service = itemService()).isEmpty(); }, 20000));

        QString menuPath;
        QVERIFY(QTest::qWaitFor([&] {
            QString out;
            if (callBus({QStringLiteral("--dest"), service, QStringLiteral("--object-path"),
                         QStringLiteral("/StatusNotifierItem"), QStringLiteral("--method"),
                         QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("org.kde.StatusNotifierItem"),
                         QStringLiteral("Menu")},
                        &out)) {
                const auto match = QRegularExpression(QStringLiteral("objectpath '([^']+)'")).match(out);
                menuPath = match.captured(1);
            }
            return !menuPath.isEmpty() && menuPath != QLatin1String("/NO_DBUSMENU");
        },
                                10000));
        QString layout;
        QVERIFY(callBus({QStringLiteral("--dest"), service, QStringLiteral("--object-path"), menuPath,
                         QStringLiteral("--method"), QStringLiteral("com.canonical.dbusmenu.GetLayout"),
                         QStringLiteral("--"), QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("[]")},
                        &layout));
        QVERIFY2(layout.contains(QLatin1String("Open Timeline")) && layout.contains(QLatin1String("Quit Ravelo")),
                 qPrintable(layout));
        const auto entry = QRegularExpression(QStringLiteral("\\((\\d+), \\{[^}]*'label': <'Open Timeline'>"))
                               .match(layout);
        QVERIFY2(entry.hasMatch(), qPrintable(layout));

        // What the host sends when the entry is chosen.
        QVERIFY(callBus({QStringLiteral("--dest"), service, QStringLiteral("--object-path"), menuPath,
                         QStringLiteral("--method"), QStringLiteral("com.canonical.dbusmenu.Event"),
                         entry.captured(1), QStringLiteral("clicked"), QStringLiteral("<0>"), QStringLiteral("0")}));
        QTRY_COMPARE_WITH_TIMEOUT(triggered.count(), 1, 10000);
    }

private:
    static bool activate(const QString& service, const QPoint& point)
    {
        return callBus({QStringLiteral("--dest"), service, QStringLiteral("--object-path"),
                        QStringLiteral("/StatusNotifierItem"), QStringLiteral("--method"),
                        QStringLiteral("org.kde.StatusNotifierItem.Activate"), QString::number(point.x()),
                        QString::number(point.y())});
    }

    // The next "ok" of the virtual pointer.
    static bool answered(QProcess& pointer)
    {
        if (!QTest::qWaitFor([&] { return pointer.canReadLine() || pointer.state() == QProcess::NotRunning; }, 10000))
            return false;
        return pointer.readLine().trimmed() == "ok";
    }

    // The whole menu the host would show for the item, as gdbus prints it;
    // empty while the item has none.
    QString menuLayout(const QString& service)
    {
        QString menuPath;
        const bool hasMenu = QTest::qWaitFor([&] {
            QString out;
            if (callBus({QStringLiteral("--dest"), service, QStringLiteral("--object-path"),
                         QStringLiteral("/StatusNotifierItem"), QStringLiteral("--method"),
                         QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("org.kde.StatusNotifierItem"),
                         QStringLiteral("Menu")},
                        &out))
                menuPath = QRegularExpression(QStringLiteral("objectpath '([^']+)'")).match(out).captured(1);
            return !menuPath.isEmpty() && menuPath != QLatin1String("/NO_DBUSMENU");
        },
                                             10000);
        if (!hasMenu)
            return QString();
        QString layout;
        callBus({QStringLiteral("--dest"), service, QStringLiteral("--object-path"), menuPath, QStringLiteral("--method"),
                 QStringLiteral("com.canonical.dbusmenu.GetLayout"), QStringLiteral("--"), QStringLiteral("0"),
                 QStringLiteral("-1"), QStringLiteral("[]")},
                &layout);
        return layout;
    }

    // The bar: the top 30 rows of the output, right half, where the tray sits.
    static QRect barArea(const QImage& shot) { return QRect(shot.width() / 2, 0, shot.width() / 2, 30); }

    // The bus name of the one item waybar's watcher knows, once it knows one.
    QString itemService()
    {
        QString out;
        if (!callBus({QStringLiteral("--dest"), QStringLiteral("org.kde.StatusNotifierWatcher"),
                      QStringLiteral("--object-path"), QStringLiteral("/StatusNotifierWatcher"),
                      QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                      QStringLiteral("org.kde.StatusNotifierWatcher"),
                      QStringLiteral("RegisteredStatusNotifierItems")},
                     &out))
            return QString();
        const auto match = QRegularExpression(QStringLiteral("'([^'/]+)(/[^']*)?'")).match(out);
        return match.captured(1);
    }

    // gdbus, run while this process keeps serving its own objects.
    static bool callBus(const QStringList& arguments, QString* out = nullptr)
    {
        QProcess gdbus;
        gdbus.start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--session")} + arguments);
        if (!QTest::qWaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, 15000))
            return false;
        const QString text = QString::fromUtf8(gdbus.readAllStandardOutput());
        if (out)
            *out = text;
        if (gdbus.exitCode() != 0)
            qWarning("gdbus %s: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                     gdbus.readAllStandardError().constData());
        return gdbus.exitStatus() == QProcess::NormalExit && gdbus.exitCode() == 0;
    }

    WaylandSession& m_session;
};

RAVELO_WAYLAND_TEST_MAIN(tst_WaylandTray)
#include "tst_WaylandTray.moc"
