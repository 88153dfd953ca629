// Arbitrary bytes as service JSON for every reader of the SDK's data objects.
// Besides crashes it checks that writing an object and reading it back is stable.
#include "SDK/AgentConfig.h"
#include "SDK/CBoardComment.h"
#include "SDK/CSessionRoster.h"
#include "SDK/QoAgentRequest.h"
#include "SDK/SdkObjectRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdlib>

namespace {

// Aborting ends the process, which is how libFuzzer learns that an input failed; unlike assert, it
// still works when NDEBUG is defined.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Feeds a board's own JSON back to the registry, which must update that same object rather than
// make a second one. The JSON is taken before the update so that the last check can show the
// update changed nothing. A null board passes.
template <typename Ptr>
void stableBoard(SdkObjectRegistry& registry, const Ptr& board)
{
    if (!board)
        return;
    const QJsonObject first = board->toJson();
    check(registry.updateBoard(first).get() == board.get());
    check(board->toJson() == first);
}

void feedObject(SdkObjectRegistry& registry, const QJsonObject& json)
{
    stableBoard(registry, registry.updateBoard(json));
    // The second call leaves out "B", so the written JSON alone must lead the registry back to the
    // same object.
    if (const auto feed = registry.updateFeed(json, QStringLiteral("B")))
        check(registry.updateFeed(feed->toJson()).get() == feed.get());
    if (const auto member = registry.updateMember(json, QStringLiteral("B")))
        check(registry.updateMember(member->toJson()).get() == member.get());
    if (const auto page = registry.updatePage(json, QStringLiteral("B")))
        page->toJson();
    if (const auto todo = registry.updateTodo(json, QStringLiteral("B")))
        todo->toJson();
    if (const auto contact = registry.updateContact(json))
        check(registry.updateContact(contact->toJson()).get() == contact.get());
    if (const auto group = registry.updateGroup(json))
        group->toJson();
    CBoardComment::fromJson(json)->toJson();
    CSessionRoster::fromJson(json)->toJson();
    if (const auto request = QoAgentRequest::fromJson(json)) {
        request->addFile(request->getParentPath(), -1, request->getWidth(), true);
        request->listingJson();
        check(QoAgentRequest::fromJson(request->toJson()) != nullptr);
    }
    // Dropping whatever binders came in must leave the registry usable.
    for (const auto& board : registry.boards())
        registry.dropBoard(board->getBoardId());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Points at the fuzzer's buffer without copying it, so it holds only during this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const auto config = AgentConfig::parseFromData(bytes)) {
        // The input may be laid out differently from what data() writes, so the comparison is
        // between the first and second writing, not with the input.
        const QByteArray written = config->data();
        const auto again = AgentConfig::parseFromData(written);
        check(again.has_value());
        check(again->data() == written);
    }

    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Items of an array share one registry: in [{…},{…}] the second object meets a registry whose
    // binders were dropped after the first. Text that fails to parse is neither object nor array
    // and ends here.
    SdkObjectRegistry registry;
    if (document.isObject()) {
        feedObject(registry, document.object());
    } else if (document.isArray()) {
        for (const QJsonValue& item : document.array()) {
            if (item.isObject())
                feedObject(registry, item.toObject());
        }
    }
    return 0;
}
