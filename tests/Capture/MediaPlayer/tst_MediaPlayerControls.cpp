#include <QTest>
class tst_MediaPlayerControls : public QObject { Q_OBJECT };
QTEST_MAIN(tst_MediaPlayerControls)
#include "tst_MediaPlayerControls.moc"
