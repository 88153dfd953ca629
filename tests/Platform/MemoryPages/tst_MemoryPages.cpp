// MemoryPages: every page of a range made present, private or shared memory,
// from an offset inside a page, and what the range held before stays as it was.
#include "Platform/MemoryPages.h"

#include <QtTest>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <vector>

namespace {

// Asked of the system, as the page size differs between machines; the sizes, steps and counts
// below derive from it.
size_t page()
{
    return size_t(sysconf(_SC_PAGESIZE));
}

// How many pages of [memory, memory + size) are present.
size_t presentPages(char* memory, size_t size)
{
    // One flag for each page, so size must be a multiple of the page size; mincore also wants
    // memory to start on a page boundary.
    std::vector<unsigned char> flags(size / page());
    // A failed call counts as no page present, which the test's comparisons never expect, so it
    // shows as a failure.
    if (mincore(memory, size, flags.data()) != 0)
        return 0;
    size_t present = 0;
    // Bit 0 alone says whether a page is resident; the other bits are left aside.
    for (unsigned char flag : flags)
        present += flag & 1;
    return present;
}

}  // namespace

class tst_MemoryPages : public QObject {
    Q_OBJECT
private slots:
    void everyPageIsPresentAndKeepsWhatItHeld_data();
    void everyPageIsPresentAndKeepsWhatItHeld();
};

void tst_MemoryPages::everyPageIsPresentAndKeepsWhatItHeld_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("offset");
    // 1: in one call; more: on that many threads.
    QTest::addColumn<int>("parts");
    QTest::newRow("private, a few pages") << false << 5 << 0 << 1;
    QTest::newRow("private, from inside a page") << false << 5 << 100 << 1;
    // With 4096-byte pages, 8100 of them are 33,177,600 bytes, as much as 3840 by 2160 pixels of
    // four bytes.
    QTest::newRow("shared, a screen's worth") << true << 8100 << 0 << 1;
    QTest::newRow("shared, from inside a page") << true << 3 << 64 << 1;
    QTest::newRow("shared, a screen's worth in three parts") << true << 8100 << 0 << 3;
    QTest::newRow("shared, from inside a page in three parts") << true << 8101 << 200 << 3;
    // Two pages cannot give four parts a page each, so parts have to share a page or stay empty.
    QTest::newRow("private, more parts than pages") << false << 2 << 10 << 4;
}

void tst_MemoryPages::everyPageIsPresentAndKeepsWhatItHeld()
{
    QFETCH(bool, shared);
    QFETCH(int, pages);
    QFETCH(int, offset);
    QFETCH(int, parts);
    const size_t size = size_t(pages) * page();
    char* memory = nullptr;
    if (shared) {
        const int segment = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        QVERIFY(segment >= 0);
        memory = static_cast<char*>(shmat(segment, nullptr, 0));
        // Marked for removal while attached: the segment lives until the last detach, so none is
        // left behind when a check below ends the test early.
        shmctl(segment, IPC_RMID, nullptr);
        QVERIFY(memory != reinterpret_cast<char*>(-1));
    } else {
        memory = static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        QVERIFY(memory != MAP_FAILED);
    }
    // Two pages written before, the rest fresh.
    memory[offset] = 'a';
    memory[size - 1] = 'z';
    // Fresh pages have no memory yet, so the two writes make just the first and the last page
    // present; with a single page both fall into the same one.
    QCOMPARE(presentPages(memory, size), size_t(pages > 1 ? 2 : 1));

    if (parts == 1) {
        if (!MemoryPages::populate(memory + offset, size - size_t(offset)))
            QSKIP("this kernel cannot populate a range in one call");
    } else {
        MemoryPages::populateInParts(memory + offset, size - size_t(offset), parts);
    }

    QCOMPARE(presentPages(memory, size), size_t(pages));
    QCOMPARE(memory[offset], 'a');
    QCOMPARE(memory[size - 1], 'z');
    // Probes lie half a page apart, between the 'a' and the 'z', and must still read as zero. With
    // 4096-byte pages and offset 100 they are at 101, 2149, 4197 and so on.
    for (size_t at = size_t(offset) + 1; at < size - 1; at += page() / 2)
        QCOMPARE(memory[at], '\0');
    if (shared)
        shmdt(memory);
    else
        munmap(memory, size);
}

QTEST_GUILESS_MAIN(tst_MemoryPages)
#include "tst_MemoryPages.moc"
