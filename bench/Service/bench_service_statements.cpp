// The statements a request runs on the answering thread, with the database
// keeping them prepared against preparing each one again at every run (the
// floor, as the service did before), in windows taken in turn in one run.
#include "service/Wire/ServiceLog.h"
#include "service/Stores/AccountStore.h"
#include "service/Stores/BoardStore.h"
#include "service/Stores/ServiceDatabase.h"
#include "service/Stores/TokenStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kBoards = 40;
constexpr int kMixesPerWindow = 2000;
constexpr int kWindows = 9;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ServiceLog::setQuiet(true);
    QTemporaryDir dir;
    ServiceDatabase db;
    if (!db.open(dir.filePath(QStringLiteral("bench.sqlite"))))
        return 1;
    AccountStore accounts(db);
    BoardStore boards(db);
    TokenStore tokens(db);
    const std::optional<Account> user = accounts.create(QStringLiteral("bench@example.test"), QString(), {}, {});
    if (!user)
        return 1;
    QStringList ids;
    for (int i = 0; i < kBoards; ++i) {
        BoardRow row;
        row.name = QStringLiteral("Binder %1").arg(i);
        row.ownerId = user->id;
        const std::optional<BoardRow> board = boards.create(row);
        if (!board)
            return 1;
        boards.addMember(board->id, user->id, BoardStore::kStatusMember, 200);
        ids.append(board->id);
    }
    const QString token = tokens.issueSession(user->id, QStringLiteral("bench"));

    // What one signed-in request reads and writes: its session, a binder and
    // the membership in it, the user's binders, a session issued and revoked.
    qint64 sink = 0;
    const auto mixes = [&](int count) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < count; ++i) {
            const QString& id = ids.at(i % kBoards);
            sink += tokens.sessionUser(token) ? 1 : 0;
            sink += boards.byId(id) ? 1 : 0;
            sink += boards.member(id, user->id) ? 1 : 0;
            sink += boards.listedBoardIdsOf(user->id).size();
            if (i % 10 == 0)
                sink += tokens.revokeSession(tokens.issueSession(user->id, QStringLiteral("bench"))) ? 1 : 0;
        }
        return t.nsecsElapsed() / 1e3 / count;
    };
    mixes(kMixesPerWindow);
    std::vector<double> kept, fresh, ratios;
    for (int w = 0; w < kWindows; ++w) {
        db.setKeepsStatements(false);
        fresh.push_back(mixes(kMixesPerWindow));
        db.setKeepsStatements(true);
        kept.push_back(mixes(kMixesPerWindow));
        ratios.push_back(kept.back() / fresh.back());
    }
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%-50s %8.1f us  floor %8.1f us   ratio %.2f (windows %.2f-%.2f)\n",
                "one request's statements, kept vs prepared each run", median(kept), median(fresh), median(ratios),
                sorted.front(), sorted.back());
    std::printf("(%lld rows read)\n", static_cast<long long>(sink));
    return 0;
}
