// A delegate held in PZDelegatePointer: a QObject delegate is forgotten once
// destroyed, any other stays as given; the holder reads as the pointer.
#include "Helpers/Utilities/PZDelegatePointer.h"

#include <QtTest>

#include <memory>

namespace {
class Listener {
public:
    virtual ~Listener() = default;
    virtual int answer() const = 0;
};

class PlainListener : public Listener {
public:
    int answer() const override { return 1; }
};

class ObjectListener : public QObject, public Listener {
public:
    int answer() const override { return 2; }
};

// What a holder of a delegate does with it: asks only while there is one.
int ask(const PZDelegatePointer<Listener>& delegate)
{
    return delegate ? delegate->answer() : 0;
}
}  // namespace

class tst_PZDelegatePointer : public QObject {
    Q_OBJECT
private slots:
    void forgetsOnlyADestroyedObject_data();
    void forgetsOnlyADestroyedObject();
    void aNewDelegateReplacesTheOld();
};

void tst_PZDelegatePointer::forgetsOnlyADestroyedObject_data()
{
    QTest::addColumn<bool>("isObject");
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<int>("answer");
    QTest::newRow("plain, kept") << false << false << 1;
    QTest::newRow("object, alive") << true << false << 2;
    QTest::newRow("object, destroyed") << true << true << 0;
}

void tst_PZDelegatePointer::forgetsOnlyADestroyedObject()
{
    QFETCH(bool, isObject);
    QFETCH(bool, destroy);
    QFETCH(int, answer);
    PlainListener plain;
    auto object = std::make_unique<ObjectListener>();
    Listener* given = isObject ? static_cast<Listener*>(object.get()) : &plain;
    PZDelegatePointer<Listener> delegate = given;
    QCOMPARE(delegate.get(), given);
    if (destroy)
        object.reset();
    QCOMPARE(ask(delegate), answer);
    QCOMPARE(static_cast<Listener*>(delegate) == nullptr, answer == 0);
}

void tst_PZDelegatePointer::aNewDelegateReplacesTheOld()
{
    auto first = std::make_unique<ObjectListener>();
    PlainListener second;
    PZDelegatePointer<Listener> delegate;
    QVERIFY(!delegate);
    delegate = first.get();
    delegate = &second;
    // The first going no longer matters: the holder watches only the one it holds.
    first.reset();
    QCOMPARE(ask(delegate), 1);
    delegate = nullptr;
    QCOMPARE(ask(delegate), 0);
}

QTEST_GUILESS_MAIN(tst_PZDelegatePointer)
#include "tst_PZDelegatePointer.moc"
