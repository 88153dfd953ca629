// The messages between the program and its web host: every message of both
// lists crosses whole, each field as it was sent and as the message it is;
// what a broken or hostile peer sends in a frame is refused whole, a list
// that claims more than its frame holds before anything is made room for.
#include "WebHost/Protocol/PZWebHostMessage.h"
#include "WebHost/Protocol/PZWebHostProtocol.h"

#include <QIODevice>
#include <QTest>

#include <concepts>
#include <tuple>

using namespace PZWebHostProtocol;

namespace {

// Fills every field with a value of its own, unlike its neighbours' and unlike the default.
void fill(QString& v, int& n)
{
    // The last character lies outside Latin-1, so a text narrowed to eight bits on its way would
    // come back different.
    v = QStringLiteral("text %1 \u00e9\u4e2d").arg(++n);
}
void fill(QByteArray& v, int& n)
{
    // The zero byte at the end would be lost to anything that takes the bytes for a C string
    // instead of going by their length.
    v = "bytes " + QByteArray::number(++n) + QByteArray(1, '\0');
}
void fill(QUrl& v, int& n)
{
    v = QUrl(QStringLiteral("http://127.0.0.1:%1/service").arg(1000 + ++n));
}
void fill(double& v, int& n)
{
    // The counter is raised before the division, so the divisor is at least 1 and the values run
    // 0.5, 0.25 and so on, never zero.
    v = 0.5 / ++n;
}
void fill(bool& v, int&)
{
    // A bool has one value besides false, so the counter is neither used nor raised here.
    v = true;
}
template <std::integral T>
void fill(T& v, int& n)
{
    // With n at 0 a signed field gets -1001 and an unsigned one 1001, so a lost sign shows. bool
    // is integral too, but the plain overload above is preferred to this template.
    v = std::is_signed_v<T> ? T(-1000 - ++n) : T(1000 + ++n);
}
// Declared ahead of the list overload because the two call each other: a message may hold a list
// of rows, and a row is itself a set of fields. Argument lookup would search the protocol's
// namespace, not this one.
template <Fields T>
void fill(T& v, int& n);
template <typename T>
void fill(QList<T>& v, int& n)
{
    // Two different items, so that a list cut to its first item or read back in another order does
    // not compare equal.
    T a;
    T b;
    fill(a, n);
    fill(b, n);
    v = {a, b};
}
// The members in the order they are declared, not as the message lists them:
// a member its list leaves out is still filled, and then fails the round trip.
template <typename T>
auto membersOf(T& v)
{
    constexpr std::size_t count = detail::memberCount<T>();
    static_assert(count <= 8, "membersOf: add a case for more members");
    // A structured binding must name exactly as many members as the type has, so each count needs
    // its own branch. The branches not taken are discarded at compile time; otherwise they would
    // not build.
    if constexpr (count == 0) {
        return std::tie();
    } else if constexpr (count == 1) {
        auto& [a] = v;
        return std::tie(a);
    } else if constexpr (count == 2) {
        auto& [a, b] = v;
        return std::tie(a, b);
    } else if constexpr (count == 3) {
        auto& [a, b, c] = v;
        return std::tie(a, b, c);
    } else if constexpr (count == 4) {
        auto& [a, b, c, d] = v;
        return std::tie(a, b, c, d);
    } else if constexpr (count == 5) {
        auto& [a, b, c, d, e] = v;
        return std::tie(a, b, c, d, e);
    } else if constexpr (count == 6) {
        auto& [a, b, c, d, e, f] = v;
        return std::tie(a, b, c, d, e, f);
    } else if constexpr (count == 7) {
        auto& [a, b, c, d, e, f, g] = v;
        return std::tie(a, b, c, d, e, f, g);
    } else {
        auto& [a, b, c, d, e, f, g, h] = v;
        return std::tie(a, b, c, d, e, f, g, h);
    }
}

template <Fields T>
void fill(T& v, int& n)
{
    // The tuple holds references, so the values land in v itself. The comma fold runs from left to
    // right, which numbers the members in their declared order.
    std::apply([&n](auto&... member) { (fill(member, n), ...); }, membersOf(v));
}

// Returns the names of the messages that did not survive the trip, each marked filled or empty, so
// that one run reports all failures together.
template <typename List, typename Decode>
QStringList roundTripsAll(Decode decode)
{
    QStringList failed;
    auto each = [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        auto one = [&](auto index) {
            // Each message goes twice: as its defaults leave it, then with its fields filled.
            for (bool filled : {false, true}) {
                List sent(std::in_place_index<index>);
                int n = 0;
                if (filled)
                    std::visit([&n](auto& m) { fill(m, n); }, sent);
                QByteArray frame = PZWebHostMessage::frame(encode(sent));
                QByteArray body;
                // An emptied frame shows that taking the message used up exactly the bytes that
                // framing it produced.
                const bool framed = PZWebHostMessage::take(frame, &body) == PZWebHostMessage::Take::Message && frame.isEmpty();
                const std::optional<List> read = decode(body);
                if (!framed || !read || *read != sent)
                    failed << QString::fromLatin1(nameOf(sent)) + (filled ? " filled" : " empty");
            }
        };
        (one(std::integral_constant<std::size_t, I>()), ...);
    };
    // The indices come from the variant itself, so a message added to the list is tested without a
    // change here.
    each(std::make_index_sequence<std::variant_size_v<List>>());
    return failed;
}

QByteArray bytesOf(const std::function<void(QDataStream&)>& write)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    // The hand-written bodies must be laid out as the decoder reads them, so the stream version is
    // pinned and not left to the Qt in use.
    out.setVersion(QDataStream::Qt_6_4);
    write(out);
    return body;
}

quint16 indexOf(const ToHost& message)
{
    // A body opens with its message's place in the variant, which is why the broken bodies below
    // start with this number.
    return quint16(message.index());
}

}  // namespace

class tst_WebHostProtocol : public QObject {
    Q_OBJECT
private slots:
    void everyMessageRoundTrips();
    void brokenMessagesAreRefused_data();
    void brokenMessagesAreRefused();
};

void tst_WebHostProtocol::everyMessageRoundTrips()
{
    const QStringList toHost = roundTripsAll<ToHost>(decodeToHost);
    QVERIFY2(toHost.isEmpty(), qPrintable(toHost.join(", ")));
    const QStringList toProgram = roundTripsAll<ToProgram>(decodeToProgram);
    QVERIFY2(toProgram.isEmpty(), qPrintable(toProgram.join(", ")));
    // Two messages of the same fields are told apart.
    QCOMPARE(decodeToHost(encode(ToHost(OpenPage{"B1", 3}))), std::optional<ToHost>(OpenPage{"B1", 3}));
    QVERIFY(decodeToHost(encode(ToHost(OpenPage{"B1", 3}))) != std::optional<ToHost>(OpenToDo{"B1", 3}));
}

void tst_WebHostProtocol::brokenMessagesAreRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    const quint16 matched = indexOf(SearchMatched{});
    const quint16 toDo = indexOf(OpenToDo{});
    QTest::newRow("not a message") << QByteArray("abc");
    // Indices start at 0, so the variant's size is the first number that stands for no message.
    QTest::newRow("no message of the list") << bytesOf([](QDataStream& out) { out << quint16(std::variant_size_v<ToHost>); });
    QTest::newRow("a field short") << bytesOf([toDo](QDataStream& out) { out << toDo << QStringLiteral("B1"); });
    QTest::newRow("trailing bytes") << encode(ToHost(OpenToDo{"B1", 3})) + "xy";
    // As a text, "3" takes six bytes in the stream, four of length and two of UTF-16, which is the
    // size of neither a 32-bit nor a 64-bit number.
    QTest::newRow("a text for a number")
        << bytesOf([toDo](QDataStream& out) { out << toDo << QStringLiteral("B1") << QStringLiteral("3"); });
    QTest::newRow("a list longer than its frame") << bytesOf([matched](QDataStream& out) {
        out << matched << qint64(1) << QStringLiteral("design") << quint32(0xfffffff0u);
    });
    // One zero byte follows for each item claimed, so a check that only compares the count with
    // the bytes left would let this one through; the bound on items has to refuse it.
    QTest::newRow("a list past the bound") << bytesOf([matched](QDataStream& out) {
        out << matched << qint64(1) << QStringLiteral("design") << quint32(kMaxListItems + 1);
        out.writeRawData(QByteArray(int(kMaxListItems) + 1, '\0').constData(), int(kMaxListItems) + 1);
    });
    QTest::newRow("a text longer than its frame") << bytesOf([toDo](QDataStream& out) { out << toDo << quint32(0x7ffffff0u); });
}

void tst_WebHostProtocol::brokenMessagesAreRefused()
{
    QFETCH(QByteArray, body);
    QVERIFY(!decodeToHost(body));
}

// Nothing here draws, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_WebHostProtocol)
#include "tst_WebHostProtocol.moc"
