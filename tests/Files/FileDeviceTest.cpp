/*
 * Drives the file device with real files in temporary folders, from opening and error reporting to
 * asynchronous block reads and writes through the shared disk cache. Files are named by virtual
 * paths that FileManager resolves, and results are checked against the native file where the disk
 * matters. A request is issued, waited for and then either deleted by the test or handed to the
 * device with CancelRequest, never both. The cache is one instance with a fixed number of blocks,
 * so a block that a test kept would be lacking in the tests after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Extern/Base/common/src/base/diskcache.h"
#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/filemanager.h"
#include "Extern/Base/common/src/base/win32filedevice.h"
#include "FilesTestSupport.h"
#include "Platform/Kernel/Files.h"
#include "Platform/Kernel/Kernel.h"
#include "fixtures/TestSupport.h"

using filestest::Gate;
using filestest::kBlock;
using filestest::OpenedFile;
using filestest::Pattern;
using filestest::PatternText;
using filestest::Virtual;
using testsupport::TempDir;

namespace {

FileManager* Manager() { return FileManager::GetInstance(); }

// Holds what a handler saw, since the exception itself is gone once the handler ends; type names
// the handler that caught it.
struct Failure {
    std::string type;  // "found", "exists", "file"
    int32_t code;
    std::string message;
};

// Runs an open and tells what it threw, if anything; the opened file's
// position comes back through `position`.
std::optional<Failure> OpenFails(const std::string& path, uint32_t flags, uint64_t* position = nullptr) {
    // The two specific exceptions are caught ahead of zun::FileException, which they also convert
    // to; with that handler first, they would all be reported as "file".
    try {
        OpenedFile f(path, flags);
        // Read while the file is still open, as f closes on return. When the open throws, the
        // caller's value stays as it was.
        if (position) *position = static_cast<Win32File*>(f.file)->GetPosition();
        return std::nullopt;
    } catch (const zun::FileNotFoundException& e) {
        return Failure{"found", e.m_iErrorCode, e.GetMessage()};
    } catch (const zun::FileExistsException& e) {
        return Failure{"exists", e.m_iErrorCode, e.GetMessage()};
    } catch (const zun::FileException& e) {
        return Failure{"file", e.m_iErrorCode, e.GetMessage()};
    }
}

}  // namespace

TEST(FileDevice, OpenModesAndDispositions) {
    // The flags of a row are combined bits: 0x241, for example, is 0x001 for read, 0x040 for open
    // existing and 0x200 for append. Where two dispositions are set, the rows say which one wins.
    struct Case {
        const char* what;
        uint32_t flags;
        bool exists;           // the file is there (4 bytes) before the open
        const char* failure;   // exception type, or null when the open works
        int32_t code;
        int64_t size_after;    // size on disk after the open (-1: no file)
        uint64_t position;     // the opened file's position
    } cases[] = {
        {"read, open existing", 0x041, true, nullptr, 0, 4, 0},
        {"read, open existing, missing", 0x041, false, "found", 1, -1, 0},
        {"read without disposition, missing", 0x001, false, "found", 1, -1, 0},
        {"read, open always, missing", 0x081, false, nullptr, 0, 0, 0},
        {"read, truncate existing", 0x101, true, nullptr, 0, 0, 0},
        {"read, truncate existing, missing", 0x101, false, "found", 1, -1, 0},
        {"read, open existing wins over open always", 0x0C1, false, "found", 1, -1, 0},
        {"write, create new", 0x000, false, nullptr, 0, 0, 0},
        {"write, create new, existing", 0x000, true, "exists", 0, 4, 0},
        {"write, create always", 0x020, true, nullptr, 0, 0, 0},
        {"write, create always wins over open always", 0x0A0, true, nullptr, 0, 0, 0},
        {"write, open always keeps the bytes", 0x080, true, nullptr, 0, 4, 0},
        {"write, open always, append", 0x280, true, nullptr, 0, 4, 4},
        {"read, append", 0x241, true, nullptr, 0, 4, 4},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, because an open may create or truncate the file and would
        // change the start of the next case.
        TempDir dir;
        // The .keep file makes the Data folder exist in the other cases, so a missing file gives
        // code 1 (file not found) and not 2 (path not found).
        if (c.exists) dir.Write("Data/File.Bin", "abcd");
        else dir.Write("Data/.keep", "");
        // The path is in lower case while the disk has Data/File.Bin, so every case also relies on
        // a lookup that ignores case.
        std::string path = Virtual(dir.path()) + "/data/file.bin";
        uint64_t position = 0;
        std::optional<Failure> failure = OpenFails(path, c.flags, &position);
        if (c.failure) {
            ASSERT_TRUE(failure.has_value()) << c.what;
            EXPECT_EQ(failure->type, c.failure) << c.what;
            EXPECT_EQ(failure->code, c.code) << c.what;
        } else {
            // The streamed message is evaluated only when the check fails, which is just when
            // failure holds a value.
            EXPECT_FALSE(failure.has_value()) << c.what << ": " << failure->message;
            EXPECT_EQ(position, c.position) << c.what;
        }
        // The native name may be Data/File.Bin or one that the open made, so it is resolved before
        // looking at the disk.
        std::string native = plat::ResolvePath(dir.path() + "/data/file.bin");
        // A missing file stays at -1, which keeps it apart from an empty one of size 0.
        int64_t size = -1;
        if (plat::FileExists(native)) size = static_cast<int64_t>(filestest::ReadNative(native).size());
        EXPECT_EQ(size, c.size_after) << c.what;
    }
}

TEST(FileDevice, CreateFoldersFlagMakesTheMissingFolders) {
    TempDir dir;
    std::string path = Virtual(dir.path()) + "/a/b/c.bin";
    // This has to run first: without the 0x002 bit the missing folder a makes the open fail, while
    // the next open adds that bit and creates both a and b.
    EXPECT_EQ(OpenFails(path, 0x020)->code, zun::FILE_ERROR_PATH_NOT_FOUND);
    { OpenedFile f(path, 0x022); }
    EXPECT_TRUE(plat::FileExists(dir.path() + "/a/b/c.bin"));
}

TEST(FileDevice, ErrorTable) {
    TempDir dir;
    dir.Write("Full/File.txt", "x");
    dir.Write("Empty/.keep", "");
    std::string root = Virtual(dir.path());
    // Each row is a call and the exception it must raise. A null type means that the call must not
    // throw, and the remaining fields are then not looked at.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* type;
        const char* message;
        int32_t code;
        std::string virtual_path;
    } cases[] = {
        {"missing file", [&] { OpenedFile f(root + "/nothing.bin", 0x041); }, "found", "File not found", 1,
         root + "/nothing.bin"},
        {"missing folder", [&] { OpenedFile f(root + "/no/thing.bin", 0x041); }, "found", "Path not found", 2,
         root + "/no/thing.bin"},
        {"existing file", [&] { OpenedFile f(root + "/full/file.txt", 0x000); }, "exists", "File already exists", 0,
         root + "/full/file.txt"},
        {"existing folder", [&] { Manager()->CreateDirectories((root + "/full/").c_str(), false); }, nullptr, nullptr,
         0, ""},
        {"folder opened as a file", [&] { OpenedFile f(root + "/full", 0x041); }, "file", "Access denied", 5,
         root + "/full"},
        {"folder deleted as a file", [&] { Manager()->DeleteFile((root + "/full").c_str()); }, "file",
         "Access denied", 5, root + "/full"},
        {"deleting a missing file", [&] { Manager()->DeleteFile((root + "/gone.txt").c_str()); }, "found",
         "File not found", 1, root + "/gone.txt"},
    };
    for (const Case& c : cases) {
        std::string type, message, vpath;
        // Starts at -1 because 0 is a real code here, the one for an existing file.
        int32_t code = -1;
        bool device_set = false;
        uint32_t system_error = 0;
        // Copies the fields inside the handler, as the exception does not live past it. The kind
        // comes from the handler, because the parameter is the common type.
        auto take = [&](const zun::FileException& e, const char* kind) {
            type = kind;
            message = e.GetMessage();
            code = e.m_iErrorCode;
            vpath = e.m_szVirtualPath;
            device_set = e.m_pDevice != nullptr;
            system_error = e.m_uiSystemError;
        };
        try {
            c.call();
        } catch (const zun::FileNotFoundException& e) {
            take(e, "found");
        } catch (const zun::FileExistsException& e) {
            take(e, "exists");
        } catch (const zun::FileException& e) {
            take(e, "file");
        }
        if (!c.type) {
            EXPECT_TRUE(type.empty()) << c.what;  // an existing folder is not made again
            continue;
        }
        EXPECT_EQ(type, c.type) << c.what;
        EXPECT_EQ(message, std::string(c.message) + " - Virtual Path: " + c.virtual_path) << c.what;
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(vpath, c.virtual_path) << c.what;
        EXPECT_TRUE(device_set) << c.what;
        // The system's own error is kept even where the code above is 0, as for the existing file.
        EXPECT_NE(system_error, 0u) << c.what;
    }

    // A folder that still holds entries cannot be removed: no specific error.
    ResolvedPath full;
    // ResolvePath returns 0 on success and fills in the device, which is then called directly
    // instead of through the manager.
    ASSERT_EQ(Manager()->ResolvePath((root + "/full/").c_str(), full), 0);
    try {
        full.m_pDevice->RemoveDirectory(full);
        // Reached only when RemoveDirectory did not throw.
        ADD_FAILURE() << "removed a folder that holds a file";
    } catch (const zun::FileException& e) {
        EXPECT_EQ(e.m_iErrorCode, zun::FILE_ERROR_OTHER);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves out the path that follows.
        EXPECT_EQ(std::string(e.GetMessage()).rfind("Unknown error - Virtual Path: ", 0), 0u);
    }
    ResolvedPath empty;
    ASSERT_EQ(Manager()->ResolvePath((root + "/empty/").c_str(), empty), 0);
    // The folder is resolved while it still holds .keep, and the file is deleted before the
    // removal, which would otherwise fail as it did for the full folder.
    Manager()->DeleteFile((root + "/empty/.keep").c_str());
    EXPECT_EQ(empty.m_pDevice->RemoveDirectory(empty), 0);
    EXPECT_FALSE(plat::FolderExists(dir.path() + "/Empty"));
}

TEST(FileDevice, ReadOfThreeBlocksStopsAfterTheShortSecond) {
    TempDir dir;
    std::vector<uint8_t> bytes = Pattern(kBlock + kBlock / 2);
    dir.Write("OneAndAHalf.bin", bytes);
    OpenedFile f(Virtual(dir.path()) + "/oneandahalf.bin", 0x041);
    // Asks for three blocks of a file that fills one and a half. The short second block marks the
    // end, so the request finishes as done with two blocks and no empty third.
    FileRequest* r = f->ReadAsync(0, 3);
    // The tests count on Wait(0) returning only when the request has finished, whereas a nonzero
    // argument limits the wait.
    ASSERT_TRUE(r->Wait(0));
    EXPECT_EQ(r->GetState(), FILE_REQUEST_DONE);
    ASSERT_EQ(r->GetBlockCount(), 2u);
    EXPECT_EQ(r->GetBlock(0)->m_uiSize, kBlock);
    EXPECT_EQ(r->GetBlock(1)->m_uiSize, kBlock / 2);
    EXPECT_EQ(std::memcmp(r->GetBlock(0)->m_pData, bytes.data(), kBlock), 0);
    EXPECT_EQ(std::memcmp(r->GetBlock(1)->m_pData, bytes.data() + kBlock, kBlock / 2), 0);
    delete r;
}

namespace {

// The callback runs off the test's thread, so the counter it is handed has to be atomic and must
// outlive the request.
int32_t CountCall(void* counter, FileRequest*) {
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
    return 0;
}

}  // namespace

TEST(FileDevice, CancelledPendingRequestNeverRunsAndTheNextOnesDo) {
    TempDir dir;
    dir.Write("Three.bin", Pattern(3 * kBlock));
    OpenedFile f(Virtual(dir.path()) + "/three.bin", 0x041);
    FileDevice* device = f->GetDevice();

    Gate gate;
    // The first request's callback blocks in the gate and keeps the device busy. Waiting for
    // entered makes sure of that before the other two are issued, so both are still pending when
    // one is cancelled.
    FileRequest* holder = f->ReadAsyncWithCallback(0, 1, Gate::Hold, &gate);
    ASSERT_TRUE(gate.entered.Wait(10000));

    std::atomic<int> cancelled_calls{0}, next_calls{0};
    FileRequest* cancelled = f->ReadAsyncWithCallback(1, 1, CountCall, &cancelled_calls);
    FileRequest* next = f->ReadAsyncWithCallback(2, 1, CountCall, &next_calls);
    // Held behind the gate, the next request is not finished within a limit.
    EXPECT_FALSE(next->Wait(20));
    EXPECT_EQ(next->GetState(), FILE_REQUEST_PENDING);
    // From here the pointer must not be used, which is why only next and holder are deleted at the
    // end.
    device->CancelRequest(cancelled);  // the device deletes it from now on
    gate.open.Set();

    ASSERT_TRUE(next->Wait(0));
    ASSERT_TRUE(holder->Wait(0));
    EXPECT_EQ(next->GetState(), FILE_REQUEST_DONE);
    EXPECT_EQ(next_calls.load(), 1);
    EXPECT_EQ(next->GetBlock(0)->m_uiIndex, 2u);
    // Read after both other requests have finished, so a call made for the cancelled one ahead of
    // next would have been counted.
    EXPECT_EQ(cancelled_calls.load(), 0);
    delete next;
    delete holder;
}

TEST(FileDevice, RequestGivenBackAfterItRanIsDeletedAndFreesItsBlocks) {
    TempDir dir;
    dir.Write("Big.bin", Pattern(20 * kBlock));
    OpenedFile f(Virtual(dir.path()) + "/big.bin", 0x041);
    zun::DiskCache* cache = zun::DiskCache::GetInstance();
    // The count matters to the test: with 16 blocks, the 20 requests below need blocks that
    // earlier ones gave up from the seventeenth on.
    ASSERT_EQ(cache->GetBlockCount(), 16u);
    // Twice the cache's blocks, each handed back once read: the cache only
    // serves them all when the handed back requests let their blocks go.
    for (uint32_t i = 0; i < 20; ++i) {
        FileRequest* r = f->ReadAsync(i, 1);
        ASSERT_TRUE(r->Wait(0));
        ASSERT_EQ(r->GetState(), FILE_REQUEST_DONE) << "block " << i;
        // The request has already run, so there is nothing left to cancel; the call hands it over,
        // and r must not be deleted here.
        f->GetDevice()->CancelRequest(r);
    }
    // Takes the whole cache in one request, which works only if none of the 20 earlier ones still
    // holds a block.
    FileRequest* last = f->ReadAsync(0, 16);
    ASSERT_TRUE(last->Wait(0));
    EXPECT_EQ(last->GetState(), FILE_REQUEST_DONE);
    EXPECT_EQ(last->GetBlockCount(), 16u);
    delete last;
}

TEST(FileDevice, FullCacheFailsTheRead) {
    TempDir dir;
    dir.Write("Small.bin", Pattern(100));
    OpenedFile f(Virtual(dir.path()) + "/small.bin", 0x041);
    zun::DiskCache* cache = zun::DiskCache::GetInstance();
    std::vector<zun::CacheBlock*> held;
    // The pointer serves as a cache key only. No object lives at that address, so nothing may read
    // through it.
    auto* other = reinterpret_cast<DeviceFile*>(uintptr_t{0x1000});  // a key no real file has
    for (uint32_t i = 0; i < cache->GetBlockCount(); ++i) held.push_back(cache->Acquire(other, i));
    // With every block held, Acquire returns null instead of waiting or taking a block from its
    // holder.
    EXPECT_EQ(cache->Acquire(other, 99), nullptr);

    FileRequest* r = f->ReadAsync(0, 1);
    ASSERT_TRUE(r->Wait(0));
    EXPECT_EQ(r->GetState(), FILE_REQUEST_FAILED);
    EXPECT_EQ(r->GetBlockCount(), 0u);
    delete r;
    // The blocks are released before the made-up key is forgotten, which leaves the cache free for
    // the second read. That read repeats the first one and succeeds, so the failure leaves nothing
    // behind in the file or the device.
    for (zun::CacheBlock* b : held) cache->Release(b);
    cache->ForgetFile(other);

    r = f->ReadAsync(0, 1);
    ASSERT_TRUE(r->Wait(0));
    EXPECT_EQ(r->GetState(), FILE_REQUEST_DONE);
    delete r;
}

TEST(FileDevice, FailedBlockReadIsReportedAndNeverCached) {
    TempDir dir;
    dir.Write("WriteOnly.bin", Pattern(1000));
    // Without read access the block transfer itself fails.
    OpenedFile f(Virtual(dir.path()) + "/writeonly.bin", FILE_MODE_OPEN_ALWAYS);
    FileRequest* r = f->ReadAsync(0, 1);
    ASSERT_TRUE(r->Wait(0));
    EXPECT_EQ(r->GetState(), FILE_REQUEST_FAILED);
    delete r;
    // A failed block must not be found later, or the next reader would get bytes that never came
    // from the disk.
    EXPECT_EQ(zun::DiskCache::GetInstance()->Lookup(f.file, 0), nullptr);
}

TEST(FileDevice, WrittenBlocksReachTheFileAndSizesChange) {
    TempDir dir;
    std::string path = Virtual(dir.path()) + "/out.bin";
    std::vector<uint8_t> bytes = Pattern(kBlock + 1000, 7);
    zun::DiskCache* cache = zun::DiskCache::GetInstance();
    {
        OpenedFile f(path, FILE_MODE_CREATE_ALWAYS);
        // A write starts with cache blocks acquired under the file and block index. The test fills
        // in the data and m_uiSize, which sets how much of each block is written: 1000 bytes for
        // the second.
        zun::CacheBlock* blocks[2] = {cache->Acquire(f.file, 0), cache->Acquire(f.file, 1)};
        std::memcpy(blocks[0]->m_pData, bytes.data(), kBlock);
        blocks[0]->m_uiSize = kBlock;
        std::memcpy(blocks[1]->m_pData, bytes.data() + kBlock, 1000);
        blocks[1]->m_uiSize = 1000;
        FileRequest* w = f->WriteBlocks(blocks, 2);
        ASSERT_TRUE(w->Wait(0));
        EXPECT_EQ(w->GetState(), FILE_REQUEST_DONE);
        delete w;
        EXPECT_EQ(f->GetSize(), bytes.size());
    }
    // Compared after the scope above has closed the file.
    EXPECT_EQ(filestest::ReadNative(dir.path() + "/out.bin"), bytes);

    // Appending: the position starts at the end, and a block written there
    // follows the old bytes.
    {
        OpenedFile f(path, FILE_MODE_OPEN_ALWAYS | FILE_MODE_APPEND);
        auto* file = static_cast<Win32File*>(f.file);
        ASSERT_EQ(file->GetPosition(), bytes.size());
        // Grows the file to exactly two blocks first, so that block 2, which starts at byte 2 *
        // kBlock, begins at its end.
        ASSERT_TRUE(f->SetSize(2 * kBlock));
        zun::CacheBlock* b = cache->Acquire(f.file, 2);
        std::memset(b->m_pData, 0x5A, 10);
        b->m_uiSize = 10;
        FileRequest* w = f->WriteBlocks(&b, 1);
        ASSERT_TRUE(w->Wait(0));
        delete w;
        // A block write moves the position to the end of what it wrote, here 10 bytes into the
        // third block.
        EXPECT_EQ(file->GetPosition(), 2 * kBlock + 10);
    }
    std::vector<uint8_t> now = filestest::ReadNative(dir.path() + "/out.bin");
    // An ASSERT, because the comparison and the index below read up to byte 2 * kBlock.
    ASSERT_EQ(now.size(), 2 * kBlock + 10);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), now.begin()));
    EXPECT_EQ(now[2 * kBlock], 0x5A);

    // Cutting the file drops what the cache held of its old bytes.
    OpenedFile f(path, FILE_MODE_OPEN_ALWAYS);
    // The content of this block does not matter; the write only serves to leave block 0 in the
    // cache, as the lookup then confirms.
    zun::CacheBlock* b = cache->Acquire(f.file, 0);
    b->m_uiSize = kBlock;
    FileRequest* w = f->WriteBlocks(&b, 1);
    ASSERT_TRUE(w->Wait(0));
    delete w;
    zun::CacheBlock* cached = cache->Lookup(f.file, 0);
    ASSERT_NE(cached, nullptr);
    // A successful Lookup has to be matched by a Release, and it comes before the cut so that the
    // test holds no block when SetSize drops it.
    cache->Release(cached);
    ASSERT_TRUE(f->SetSize(10));
    EXPECT_EQ(cache->Lookup(f.file, 0), nullptr);
    EXPECT_EQ(f->GetSize(), 10u);
}

TEST(FileDevice, TwoThreadsReadConcurrently) {
    TempDir dir;
    // The different last arguments give the two files different bytes, so a block served from the
    // wrong file counts as a mismatch.
    std::vector<uint8_t> a = Pattern(6 * kBlock + 77, 3), b = Pattern(5 * kBlock + 5, 4);
    dir.Write("A.bin", a);
    dir.Write("B.bin", b);
    std::string root = Virtual(dir.path());
    std::atomic<int> mismatches{0};
    auto reader = [&](const std::string& path, const std::vector<uint8_t>& expected) {
        OpenedFile f(path, 0x041);
        // Rounds up to take in the short last block: 6 * kBlock + 77 bytes make 7 blocks.
        uint32_t blocks = static_cast<uint32_t>((expected.size() + kBlock - 1) / kBlock);
        // Later rounds read the same blocks again, when they may already be in the cache, while
        // the other thread competes for blocks.
        for (int round = 0; round < 4; ++round) {
            for (uint32_t i = 0; i < blocks; ++i) {
                FileRequest* r = f->ReadAsync(i, 1);
                r->Wait(0);
                // A full block except at the end, where the first file has 77 bytes left and the
                // second 5.
                size_t want = std::min<size_t>(kBlock, expected.size() - size_t{i} * kBlock);
                // State and count are tested first, so GetBlock(0) is reached only when the
                // request has a block. Mismatches are counted and checked once, after both threads
                // have been joined.
                if (r->GetState() != FILE_REQUEST_DONE || r->GetBlockCount() != 1 ||
                    r->GetBlock(0)->m_uiSize != want ||
                    std::memcmp(r->GetBlock(0)->m_pData, expected.data() + size_t{i} * kBlock, want) != 0) {
                    mismatches.fetch_add(1);
                }
                delete r;
            }
        }
    };
    // std::thread copies its arguments, so std::cref passes the vectors by reference; they outlive
    // the threads because both are joined below.
    std::thread t1(reader, root + "/a.bin", std::cref(a));
    std::thread t2(reader, root + "/b.bin", std::cref(b));
    t1.join();
    t2.join();
    EXPECT_EQ(mismatches.load(), 0);
}
