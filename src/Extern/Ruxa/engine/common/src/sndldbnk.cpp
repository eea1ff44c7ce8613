/*
 * Loads and unloads sound banks a small step at a time and keeps the lists that decide which bank
 * is worked on. Requests queue in g_Requests, and SND_fn_vStepBankRequests hands the head of that
 * queue to the one loader or the one unloader, both state machines driven by repeated calls. Bank
 * sets sit on top: their requests become changes to each bank's reference count, and a bank
 * request follows when a bank gains its first user or loses its last. SND_fn_bInitBankMode must
 * have created the two machines before requests are stepped. The public request, status and step
 * functions take the sound lock around this shared state, while the lookups at the end do not.
 */
#include "sndldbnk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Extern/Ruxa/engine/common/src/sndldbin.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "snddata.h"
#include "sndldbin.h"
#include "sndpc.h"
#include "sndreal.h"
#include "sndthrd.h"

namespace snd {
// Called with the buffer index and byte count just before a chunk read starts; null when nobody
// listens.
void (*g_pfnChunkRead)(int32_t buffer, uint32_t bytes) = nullptr;
// Called once the transfer of a chunk has been created, which can be before its bytes have arrived
// at their destination.
void (*g_pfnChunkCopied)(int32_t buffer, uint32_t bytes) = nullptr;
}  // namespace snd

namespace {

constexpr char kFile[] = "sndldbnk";
constexpr uint32_t kBankNameMax = 10;

void Report(int32_t code, const char* text) { SND_fn_vDisplayError(code, text); }

// The name is passed even for messages without a %s, because printf-style functions ignore surplus
// arguments. A null bank prints as an empty name, and longer text is cut at 159 characters.
void ReportBank(int32_t code, const char* format, const SND_tdst_Bank* bank) {
    char text[160];
    std::snprintf(text, sizeof text, format, bank ? bank->szName : "");
    Report(code, text);
}

// The records keep 32-bit engine addresses in place of pointers. Zero stands for null in both
// directions, so it is handled here and not passed to the platform's conversion.
template <class T>
T* FromAddress(uint32_t a) {
    return a ? static_cast<T*>(plat::FromEngineAddress(a)) : nullptr;
}
uint32_t ToAddress(const void* p) { return p ? plat::ToEngineAddress(p) : 0; }

}  // namespace

// ---------------------------------------------------------------- the loader

struct SND_tdst_BankLoader {
    // Set while no job is running. SND_fn_vStartBankLoader clears it, and
    // SND_fn_lGetBankLoaderStatus sets it again when a finished job's result is read.
    uint32_t ulIdle;
    // 0 to 18 are the load in order, 19 is the failure path, 20 ended in failure and 21 ended
    // loaded. Among them 3, 6, 8, 10 and 12 wait for a read, and 13 to 15 repeat for the
    // sub-blocks.
    uint32_t ulState;
    // The phase inside state 19, from 1 to 7; 0 means the clean-up has not begun.
    uint32_t ulFailure;
    // The bank being filled. It becomes null when the job ends either way, and
    // SND_fn_pGetLoaderBank relies on that to tell a running load from a finished one.
    SND_tdst_Bank* pBank;
    SND_tdst_StoredRes* pStored;  // the resources as the file holds them
    // Shared with the bank from state 4 on. After a successful load the bank owns it and the
    // unloader frees it; after a failure the loader frees it.
    SND_tdst_BankHeader* pHeader;
    intptr_t hStream;
    uint32_t ulReadDone;
    // Bytes taken from the file so far, which is also the offset at which the next stream run
    // starts.
    uint32_t ulPosition;
    uint32_t ulWanted, ulReceived;
    uint8_t* pDestination;
    uint8_t* pDestinationStart;
    uint32_t ulTransferDone;
    // The buffer (0 or 1) being filled and the one being copied out; -2 means that side has
    // nothing to do.
    int32_t lReadIndex, lCopyIndex;
    uint32_t ulSubSize;
    struct {
        uint8_t* pMemory;
        uint32_t ulFill;
    } ast_Buffers[2];
    uint32_t ulBytesRead, ulBytesCopied;
    void* pTransfer;
    // ulSubIndex is already one past the sub-block in progress, because it advances as soon as
    // that block's memory is allocated.
    uint32_t ulSubIndex, ulResIndex;
    // Cursors of the failure path, kept apart from the load cursors so the clean-up can still see
    // how far the load had come.
    uint32_t ulFailRes, ulFailSub;
    intptr_t hResLoad;
    // Set from the start of a chunk read until its bytes have been counted, so that several polls
    // count them once.
    uint32_t ulChunkOpen;
    // The sub-blocks' sizes: the table keeps their memory in place of them.
    uint32_t* pSubSizes;
};

// The progress of one unload. ulState runs from 0 to 4, where 4 means done, and the two indexes
// let it release one resource or sub-block per step.
struct SND_tdst_BankUnloader {
    uint32_t ulIdle;
    uint32_t ulState;
    SND_tdst_Bank* pBank;
    uint32_t ulSubIndex;
    uint32_t ulResIndex;
};

namespace {

SND_tdst_BankLoader* g_pLoader = nullptr;
SND_tdst_BankUnloader* g_pUnloader = nullptr;

// Ends the current read whether it succeeded or not. The failure path takes ulReadDone to mean
// that no read is left to abort.
void FinishRead(SND_tdst_BankLoader* l) {
    l->ulWanted = l->ulReceived = 0;
    l->pDestination = l->pDestinationStart = nullptr;
    l->ulReadDone = 1;
}

// Asks the stream for the rest of the current read and books what came. With 100 bytes wanted and
// 60 received, it asks for 40 at the address where the earlier part ended.
void Synch(SND_tdst_BankLoader* l) {
    uint32_t asked = l->ulWanted - l->ulReceived;
    uint32_t got = 0;
    int32_t answer = SND_fn_eSynchStreamAsyncSnd(l->hStream, asked, l->pDestination, &got);
    switch (answer) {
    case 0:
        l->ulPosition += got;
        l->ulReceived += got;
        l->pDestination += asked;
        if (l->ulReceived == l->ulWanted) FinishRead(l);
        break;
    // Answer 1 closes the read even if fewer bytes than wanted have come.
    case 1:
        l->ulPosition += got;
        FinishRead(l);
        break;
    case 2:
        l->ulPosition += got;
        l->ulReceived += got;
        l->pDestination += got;
        break;
    // Nothing is booked, so the next step repeats the same request.
    case 4: break;
    default: {
        char text[96];
        std::snprintf(text, sizeof text, "Unexpected return value %d of SND_fn_eSynchStreamAsyncSnd.", answer);
        Report(SND_ERR_DAMAGED_FILE, text);
        // State 19 sends the job into the failure path. Callers must look at the state after a
        // read, since ulReadDone is set here as well.
        l->ulState = 19;
        FinishRead(l);
        break;
    }
    }
}

// Begins a read and polls it once straight away, so it can be complete on return. Callers
// therefore set their waiting state first: the poll may replace it with 19, and setting it
// afterwards would hide the failure.
void StartRead(SND_tdst_BankLoader* l, void* destination, uint32_t count) {
    l->ulWanted = count;
    l->pDestination = l->pDestinationStart = static_cast<uint8_t*>(destination);
    l->ulReceived = 0;
    l->ulReadDone = 0;
    // An empty read is complete without touching the stream; this is how a bank without events
    // passes state 5 with a null destination.
    if (count == 0) {
        FinishRead(l);
        return;
    }
    Synch(l);
}

void Fail(SND_tdst_BankLoader* l, int32_t code, const char* format) {
    ReportBank(code, format, l->pBank);
    l->ulState = 19;
}

// Releases what is needed only during the load. The pointers are cleared, so a second call, for
// instance from SND_fn_vBankLoaderDestroy after a finished job, does not free the same blocks
// again.
void FreeLoaderBuffers(SND_tdst_BankLoader* l) {
    for (auto& b : l->ast_Buffers) {
        SND_fn_vFreeSnd(b.pMemory);
        b = {};
    }
    SND_fn_vFreeSnd(l->pStored);
    l->pStored = nullptr;
    SND_fn_vFreeSnd(l->pSubSizes);
    l->pSubSizes = nullptr;
}

void DestroyStream(SND_tdst_BankLoader* l) {
    if (l->hStream != -1) SND_fn_vDestroyStreamAsyncSnd(l->hStream);
    l->hStream = -1;
}

// A switch event's {editor id, value} pairs lie in the data area.
bool SwitchPairsFit(const SND_tdst_Bank* b) {
    // In a record, word 4 is the kind, word 20 the offset of the pairs in the data area and word
    // 24 their number, at 8 bytes a pair. Offset 16 with 3 pairs ends at 16 + 24 = 40, so the area
    // must hold at least 40 bytes. This has to run before state 17 turns the offset into an
    // address.
    for (uint32_t i = 0; i < b->ulEventCount; ++i) {
        const auto* e = reinterpret_cast<const uint8_t*>(b->pEvents) + size_t{i} * SND_C_BIN_EVENT_SIZE;
        const uint32_t count = SND_fn_ulStoredWord(e, 24);
        if (SND_fn_ulStoredWord(e, 4) != 11 || count == 0) continue;
        if (uint64_t{SND_fn_ulStoredWord(e, 20)} + uint64_t{count} * 8 > b->ulDataSize) return false;
    }
    return true;
}

// The sizes the header gives, multiplied in 64 bits, must fit the file.
bool HeaderFits(const SND_tdst_Bank* b, uint32_t entry_size) {
    // In 32 bits, 42,949,673 events of 100 bytes would wrap to 4 and pass. Once this check holds,
    // none of the table sizes exceeds the 32-bit file size, and the later states rely on that when
    // they multiply in 32 bits.
    uint64_t need = uint64_t{SND_C_BANK_HEADER_SIZE} + uint64_t{b->ulEventCount} * SND_C_BIN_EVENT_SIZE +
                    uint64_t{b->ulResourceCount} * SND_C_STORED_RES_SIZE + b->ulDataSize +
                    uint64_t{b->ulSubBlockCount} * 8;
    return need <= entry_size;
}

SND_tdst_DataSpan SubBlockOfKind(SND_tdst_BankLoader* l, int32_t kind) {
    SND_tdst_Bank* b = l->pBank;
    // Takes the first sub-block of the kind. Its length comes from pSubSizes, because the table
    // entry holds an address by now. A kind the bank lacks gives an empty span.
    for (uint32_t i = 0; i < b->ulSubBlockCount; ++i) {
        if (b->pSubBlocks[i].lKind == kind)
            return {FromAddress<uint8_t>(b->pSubBlocks[i].ulMemory), l->pSubSizes[i]};
    }
    return {nullptr, 0};
}

// Turns the stored resource records into loaded ones, starting at most one per step. A resource
// that is still busy keeps its handle in hResLoad, and the next one waits until that poll stops
// answering 2.
void StepResources(SND_tdst_BankLoader* l) {
    SND_tdst_Bank* b = l->pBank;
    if (b->ulResourceCount == 0) {
        l->ulState = 17;
        return;
    }
    SND_tdst_DataSpan area{b->pDataArea, b->ulDataSize};
    if (l->hResLoad == -1 && l->ulResIndex < b->ulResourceCount) {
        const SND_tdst_StoredRes* stored = &l->pStored[l->ulResIndex];
        uint32_t type = SND_fn_ulStoredWord(stored, 4);
        SND_tdst_DataSpan block{nullptr, 0};
        // Samples and multitracks that are not streamed have their data in a sub-block, so they
        // get the block whose kind matches their stream mode. Other resources get an empty span
        // and the data area.
        if ((type == SND_C_TYPE_SAMPLE || type == SND_C_TYPE_MULTITRACK) && !SND_fn_bIsResourceStreamed(stored))
            block = SubBlockOfKind(l, SND_fn_lGetStreamMode(stored));
        intptr_t h = SND_fn_pStartResourceLoad(stored, &b->pResources[l->ulResIndex], block, area);
        // A load that has already settled needs no further polling. A handle of -1 also moves on
        // to the next record, so one resource that does not start does not stop the bank.
        if (h != -1 && SND_fn_lPollResourceLoad(h) == 2) l->hResLoad = h;
        ++l->ulResIndex;
    } else if (l->hResLoad != -1) {
        if (SND_fn_lPollResourceLoad(l->hResLoad) != 2) l->hResLoad = -1;
    }
    if (l->hResLoad == -1 && l->ulResIndex >= b->ulResourceCount) l->ulState = 17;
}

// Undoes a partial load over several steps, whichever state it stopped in. The order matters:
// stream first, then transfers and resource loads still running, then the memory they were using.
void StepFailure(SND_tdst_BankLoader* l) {
    SND_tdst_Bank* b = l->pBank;
    if (l->ulFailure == 0) l->ulFailure = 1;
    switch (l->ulFailure) {
    case 1:
        if (l->hStream != -1) {
            // A read still in progress writes into memory that the later phases free, so it is
            // aborted before the stream goes.
            if (!l->ulReadDone) SND_fn_vAbortLastStreamAsyncSnd(l->hStream);
            DestroyStream(l);
        }
        l->ulFailure = 2;
        break;
    case 2:
        if (!l->ulTransferDone && l->pTransfer) {
            // 2 means still busy. The phase waits here across steps because the transfer still
            // uses a chunk buffer and a sub-block.
            if (SND_fn_lPollTransfer(l->pTransfer) == 2) break;
            l->pTransfer = nullptr;
            l->ulTransferDone = 1;
        }
        if (l->hResLoad != -1) {
            if (SND_fn_lPollResourceLoad(l->hResLoad) == 2) break;
            l->hResLoad = -1;
        }
        // With no bank attached there are no tables to release, so phases 3 to 5 are skipped.
        l->ulFailure = b ? 3 : 6;
        break;
    case 3:
        if (b->pEvents) {
            for (uint32_t i = 0; i < b->ulEventCount; ++i) {
                // The unloader clears the same word at offset 72 of each event. The event table
                // itself stays allocated: state 5 uses it again on the next load, and
                // SND_fn_bUnloadProjectBanks frees it.
                uint32_t zero = 0;
                std::memcpy(reinterpret_cast<uint8_t*>(b->pEvents) + size_t{i} * SND_C_BIN_EVENT_SIZE + 72, &zero, 4);
            }
        }
        l->ulFailure = 4;
        break;
    case 4:
        // One resource per step. The table was zeroed when it was allocated, so records the load
        // had not reached are all zero here.
        if (b->pResources && l->ulFailRes < b->ulResourceCount) {
            SND_fn_vUnLoadResBinarySnd(&b->pResources[l->ulFailRes++]);
            break;
        }
        SND_fn_vFreeSnd(b->pResources);
        b->pResources = nullptr;
        l->ulFailure = 5;
        break;
    case 5:
        if (b->pSubBlocks && l->ulFailSub < b->ulSubBlockCount) {
            SND_tdst_LoadedSubBlock& s = b->pSubBlocks[l->ulFailSub++];
            // Entries not reached yet still hold their size.
            if (l->ulFailSub <= l->ulSubIndex)
                SND_fn_vFreeSubBlock(FromAddress<void>(s.ulMemory), s.lKind);
            s = {};
            break;
        }
        SND_fn_vFreeSnd(b->pSubBlocks);
        b->pSubBlocks = nullptr;
        l->ulFailure = 6;
        break;
    case 6:
        FreeLoaderBuffers(l);
        SND_fn_vFreeSnd(l->pHeader);
        l->pHeader = nullptr;
        if (b) {
            // Both pointers name the same header, so the bank's copy is cleared once the block is
            // freed.
            b->pHeader = nullptr;
            SND_fn_vFreeSnd(b->pDataArea);
            b->pDataArea = nullptr;
        }
        l->pBank = nullptr;
        l->ulSubIndex = l->ulResIndex = l->ulFailRes = l->ulFailSub = 0;
        l->ulFailure = 7;
        l->ulState = 20;
        break;
    default:
        l->ulState = 20;
        l->pBank = nullptr;
        break;
    }
}

// The chunk machinery of states 14 and 15.
void StartChunk(SND_tdst_BankLoader* l) {
    // Each round can fill one buffer while the other is copied out. A sub-block of two and a half
    // chunks takes four rounds: read A; read B and copy A; read the half into A and copy B; copy
    // A.
    if (l->lReadIndex != -2) {
        auto& buf = l->ast_Buffers[l->lReadIndex];
        // The last chunk is cut to what remains of the sub-block, so the read does not run into
        // the next one.
        buf.ulFill = std::min<uint32_t>(SND_C_BANK_CHUNK, l->ulSubSize - l->ulBytesRead);
        if (!buf.pMemory) {
            Fail(l, SND_ERR_MEMORY, "Problem while Allocating memory.");
            return;
        }
        if (snd::g_pfnChunkRead) snd::g_pfnChunkRead(l->lReadIndex, buf.ulFill);
        l->ulChunkOpen = 1;
        StartRead(l, buf.pMemory, buf.ulFill);
        // A failed read has set state 19, which the assignment of 15 at the end would overwrite.
        if (l->ulState == 19) return;
    }
    if (l->lCopyIndex != -2) {
        auto& buf = l->ast_Buffers[l->lCopyIndex];
        // NextSubBlock has already advanced the index, so the block in progress is the one before
        // it.
        SND_tdst_LoadedSubBlock& s = l->pBank->pSubBlocks[l->ulSubIndex - 1];
        uint8_t* memory = FromAddress<uint8_t>(s.ulMemory);
        l->pTransfer = SND_fn_pCreateTransfer(buf.pMemory, memory + l->ulBytesCopied, buf.ulFill, s.lKind);
        if (!l->pTransfer) {
            Report(SND_ERR_WARNING, "Problem while transfering data to memory.");
            l->ulState = 19;
            return;
        }
        if (snd::g_pfnChunkCopied) snd::g_pfnChunkCopied(l->lCopyIndex, buf.ulFill);
        l->ulTransferDone = 0;
    }
    l->ulState = 15;
}

// Finishes a round. The read and the transfer may end in different steps; each is booked once, and
// the next round waits for both because they swap buffers.
void PollChunk(SND_tdst_BankLoader* l) {
    if (!l->ulReadDone) {
        Synch(l);
        if (l->ulState == 19) return;
    }
    // A chunk read that has arrived (at once or by now) is counted here.
    if (l->ulReadDone && l->ulChunkOpen) {
        l->ulChunkOpen = 0;
        l->ulBytesRead += l->ast_Buffers[l->lReadIndex].ulFill;
        // Swaps to the other buffer while bytes remain, otherwise marks the read side finished.
        l->lReadIndex = l->ulBytesRead < l->ulSubSize ? 1 - l->lReadIndex : -2;
        // The first chunk always lands in buffer 0, so copying starts there. Later the copy side
        // swaps by itself.
        if (l->lCopyIndex == -2) l->lCopyIndex = 0;
    }
    if (!l->ulTransferDone) {
        int32_t r = SND_fn_lPollTransfer(l->pTransfer);
        if (r == 2) return;
        l->pTransfer = nullptr;
        l->ulTransferDone = 1;
        // 3 is the one answer that counts as copied; 2 was handled above, and anything else fails
        // the load.
        if (r != 3) {
            l->ulState = 19;
            return;
        }
        auto& buf = l->ast_Buffers[l->lCopyIndex];
        l->ulBytesCopied += buf.ulFill;
        buf.ulFill = 0;
        l->lCopyIndex = l->ulBytesCopied < l->ulSubSize ? 1 - l->lCopyIndex : -2;
    }
    if (l->ulReadDone && l->ulTransferDone) {
        // Both sides at -2 mean the whole sub-block has been read and copied, so the next one can
        // begin. If only the read side is finished, another round copies the last buffer.
        if (l->lReadIndex == -2 && l->lCopyIndex == -2) l->ulState = 13;
        else l->ulState = 14;
    }
}

// Prepares the next sub-block, or moves on to the resources when none is left. On its first call
// it also checks the total size and opens one stream run over all of the blocks.
void NextSubBlock(SND_tdst_BankLoader* l) {
    SND_tdst_Bank* b = l->pBank;
    if (l->ulSubIndex == 0 && b->ulSubBlockCount != 0) {
        uint64_t sum = 0;
        for (uint32_t i = 0; i < b->ulSubBlockCount; ++i) sum += l->pSubSizes[i];
        // Sub-blocks the file cannot hold make a damaged file, found before
        // any of them is allocated.
        if (uint64_t{l->ulPosition} + sum > snd::StreamEntrySize(l->hStream) || sum > 0xFFFFFFFFu) {
            Fail(l, SND_ERR_DAMAGED_FILE, "The bank file %s is damaged.");
            return;
        }
        SND_fn_vStartStreamAsyncSnd(l->hStream, l->ulPosition, static_cast<uint32_t>(sum));
    }
    for (auto& buf : l->ast_Buffers) buf.ulFill = 0;
    // The counters are per sub-block. The read side starts at buffer 0, and the copy side has
    // nothing until the first chunk arrives.
    l->ulBytesRead = l->ulBytesCopied = 0;
    l->lReadIndex = 0;
    l->lCopyIndex = -2;
    if (l->ulSubIndex >= b->ulSubBlockCount) {
        l->ulState = 16;
        return;
    }
    SND_tdst_LoadedSubBlock& s = b->pSubBlocks[l->ulSubIndex];
    l->ulSubSize = l->pSubSizes[l->ulSubIndex];
    // An empty sub-block still gets one byte, so a null result always means that the allocation
    // failed.
    void* memory = SND_fn_pAllocSubBlock(l->ulSubSize ? l->ulSubSize : 1, nullptr, s.lKind);
    if (!memory) {
        Fail(l, SND_ERR_MEMORY, "Problem while Allocating memory for Bank %s.");
        return;
    }
    // Overwrites the size from the file with an address, which is why state 13 copies the sizes
    // out before the first call.
    s.ulMemory = ToAddress(memory);
    SND_fn_pFormatTrace("RUXA: Load bank %s\n", b->szName);
    // Advanced only after the allocation succeeded, so the failure path frees exactly the entries
    // that received memory.
    ++l->ulSubIndex;
    if (l->ulSubSize == 0) {
        l->lReadIndex = -2;
        l->ulState = 13;
        return;
    }
    l->ulState = 14;
}

}  // namespace

// Gives an idle loader with no stream, no resource load and nothing outstanding. Stream and
// resource handles use -1 for none, so clearing to zero alone would make them look open.
SND_tdst_BankLoader* SND_fn_pBankLoaderCreate() {
    auto* l = static_cast<SND_tdst_BankLoader*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_BankLoader)));
    if (!l) return nullptr;
    std::memset(l, 0, sizeof *l);
    l->ulIdle = 1;
    l->hStream = -1;
    l->hResLoad = -1;
    l->ulReadDone = l->ulTransferDone = 1;
    l->lReadIndex = l->lCopyIndex = -2;
    return l;
}

SND_tdst_BankUnloader* SND_fn_pBankUnloaderCreate() {
    auto* u = static_cast<SND_tdst_BankUnloader*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_BankUnloader)));
    if (!u) return nullptr;
    std::memset(u, 0, sizeof *u);
    u->ulIdle = 1;
    return u;
}

void SND_fn_vBankLoaderDestroy(SND_tdst_BankLoader* l) {
    if (!l) return;
    DestroyStream(l);
    FreeLoaderBuffers(l);
    SND_fn_vFreeSnd(l);
}

void SND_fn_vBankUnloaderDestroy(SND_tdst_BankUnloader* u) { SND_fn_vFreeSnd(u); }

// Clears the loader for a new job, which also makes it active because ulIdle becomes 0. The loader
// must be idle: a stream or table still held would be forgotten by the clear.
void SND_fn_vStartBankLoader(SND_tdst_BankLoader* l, SND_tdst_Bank* bank) {
    auto buffers = l->ast_Buffers;
    // Buffers already held are carried across the clear, so they are neither lost nor allocated a
    // second time.
    uint8_t* kept[2] = {buffers[0].pMemory, buffers[1].pMemory};
    std::memset(l, 0, sizeof *l);
    l->hStream = -1;
    l->hResLoad = -1;
    l->ulReadDone = l->ulTransferDone = 1;
    l->lReadIndex = l->lCopyIndex = -2;
    l->pBank = bank;
    for (int i = 0; i < 2; ++i) {
        l->ast_Buffers[i].pMemory = kept[i] ? kept[i] : static_cast<uint8_t*>(SND_fn_pvMallocSnd(SND_C_BANK_CHUNK));
        if (!l->ast_Buffers[i].pMemory) {
            Report(SND_ERR_MEMORY, "Problem while Allocating memory.");
            // The job still starts. Its first step then runs the failure path, and the caller
            // learns of it through the status.
            l->ulState = 19;
        }
    }
}

// Advances the load until it has to wait or reaches a state that takes a step of its own. `again`
// lets one call pass through several states when reads finish at once, for example from the header
// straight to the events.
void SND_fn_vStepBankFile(SND_tdst_BankLoader* l) {
    if (!l || l->ulIdle) return;
    SND_tdst_Bank* b = l->pBank;
    bool again = true;
    while (again) {
        again = false;
        switch (l->ulState) {
        // A bank that is already loaded ends as a success without opening its file.
        case 0: l->ulState = b->ulLoaded ? 21 : 1; break;
        case 1: {
            char file[32], path[128];
            // Bank "MENU" is looked for as "MENU.SB0", and SND_fn_vResolveFileName turns that into
            // the full path.
            std::snprintf(file, sizeof file, "%.15s.SB%c", b->szName, '0');
            SND_fn_vResolveFileName(file, path, sizeof path);
            l->hStream = SND_fn_hCreateStreamAsyncSnd(path, -2);
            if (l->hStream == -1) Fail(l, SND_ERR_FILE_NOT_FOUND, "Problem while opening the bank file %s.");
            else l->ulState = 2;
            break;
        }
        case 2:
            l->pHeader = static_cast<SND_tdst_BankHeader*>(SND_fn_pvMallocSnd(SND_C_BANK_HEADER_SIZE));
            if (!l->pHeader) {
                Fail(l, SND_ERR_MEMORY, "Problem while Allocating memory.");
                break;
            }
            SND_fn_vStartStreamAsyncSnd(l->hStream, l->ulPosition, SND_C_BANK_HEADER_SIZE);
            l->ulState = 3;
            StartRead(l, l->pHeader, SND_C_BANK_HEADER_SIZE);
            // The state is compared too, because a failed read also counts as done but has moved
            // the state to 19.
            again = l->ulReadDone && l->ulState == 3;
            if (again) l->ulState = 4;
            break;
        case 3:
            Synch(l);
            if (l->ulReadDone && l->ulState == 3) {
                l->ulState = 4;
                again = true;
            }
            break;
        case 4: {
            // Checked before the counts are used, since the layout of the rest depends on the
            // version.
            if (l->pHeader->ulVersion != SND_fn_ulGetEngineVersionWord()) {
                Fail(l, SND_ERR_BANK_VERSION, "The version of the bank %s is incorrect.");
                break;
            }
            // From here on the failure path can find the tables by the bank's own counts, so those
            // are set before the size check that may fail.
            b->pHeader = l->pHeader;
            b->ulEventCount = l->pHeader->ulEventCount;
            b->ulResourceCount = l->pHeader->ulResourceCount;
            b->ulSubBlockCount = l->pHeader->ulSubBlockCount;
            b->ulDataSize = l->pHeader->ulDataAreaSize;
            if (!HeaderFits(b, snd::StreamEntrySize(l->hStream))) {
                Fail(l, SND_ERR_DAMAGED_FILE, "The bank file %s is damaged.");
                break;
            }
            l->ulState = 5;
            again = true;
            break;
        }
        case 5: {
            // A bank loaded before still has its event table, as neither the unloader nor the
            // failure path frees it.
            if (!b->pEvents && b->ulEventCount) {
                b->pEvents = static_cast<SND_tdst_BinEvent*>(SND_fn_pvMallocSnd(b->ulEventCount * SND_C_BIN_EVENT_SIZE));
                if (!b->pEvents) {
                    Fail(l, SND_ERR_MEMORY, "Problem while Allocating memory.");
                    break;
                }
            }
            // Opens one stream run over everything before the sub-blocks. The states then read it
            // in file order: events, stored resources, data area, sub-block table.
            uint64_t total = uint64_t{b->ulDataSize} + uint64_t{b->ulSubBlockCount} * 8 +
                             uint64_t{b->ulResourceCount} * SND_C_STORED_RES_SIZE +
                             uint64_t{b->ulEventCount} * SND_C_BIN_EVENT_SIZE;
            SND_fn_vStartStreamAsyncSnd(l->hStream, l->ulPosition, static_cast<uint32_t>(total));
            l->ulState = 6;
            StartRead(l, b->pEvents, b->ulEventCount * SND_C_BIN_EVENT_SIZE);
            if (l->ulReadDone && l->ulState == 6) {
                l->ulState = 7;
                again = true;
            }
            break;
        }
        // The four waiting states share this code because each is followed by the state one number
        // higher. State 3 is separate, but works the same way.
        case 6:
        case 8:
        case 10:
        case 12:
            Synch(l);
            if (l->ulReadDone && l->ulState != 19) {
                ++l->ulState;
                again = true;
            }
            break;
        case 7: {
            if (b->ulResourceCount == 0) {
                l->ulState = 9;
                again = true;
                break;
            }
            // A loaded resource record has its own size, unlike the stored one HeaderFits allowed
            // for, so this product gets its own limit.
            uint64_t bytes = uint64_t{b->ulResourceCount} * sizeof(SND_tdst_BinRes);
            b->pResources = bytes <= 0x7FFFFFFF ? static_cast<SND_tdst_BinRes*>(SND_fn_pvMallocSnd(static_cast<uint32_t>(bytes)))
                                                : nullptr;
            l->pStored =
                static_cast<SND_tdst_StoredRes*>(SND_fn_pvMallocSnd(b->ulResourceCount * SND_C_STORED_RES_SIZE));
            if (!b->pResources || !l->pStored) {
                Fail(l, SND_ERR_MEMORY, "Problem while Allocating memory.");
                break;
            }
            // The failure path walks the whole table, so entries not loaded yet must read as zero.
            std::memset(static_cast<void*>(b->pResources), 0, static_cast<size_t>(bytes));
            l->ulState = 8;
            StartRead(l, l->pStored, b->ulResourceCount * SND_C_STORED_RES_SIZE);
            if (l->ulReadDone && l->ulState == 8) {
                l->ulState = 9;
                again = true;
            }
            break;
        }
        case 9:
            if (b->ulDataSize == 0) {
                l->ulState = 11;
                again = true;
                break;
            }
            b->pDataArea = static_cast<uint8_t*>(SND_fn_pvMallocSnd(b->ulDataSize));
            if (!b->pDataArea) {
                Fail(l, SND_ERR_MEMORY, "Problem while Allocating memory.");
                break;
            }
            l->ulState = 10;
            StartRead(l, b->pDataArea, b->ulDataSize);
            if (l->ulReadDone && l->ulState == 10) {
                l->ulState = 11;
                again = true;
            }
            break;
        case 11:
            // The events and the data area have both arrived by now, so their offsets can be
            // checked against each other.
            if (!SwitchPairsFit(b)) {
                Fail(l, SND_ERR_DAMAGED_FILE, "The bank file %s is damaged.");
                break;
            }
            if (b->ulSubBlockCount == 0) {
                l->ulState = 13;
                again = true;
                break;
            }
            b->pSubBlocks = static_cast<SND_tdst_LoadedSubBlock*>(SND_fn_pvMallocSnd(b->ulSubBlockCount * 8));
            l->pSubSizes = static_cast<uint32_t*>(SND_fn_pvMallocSnd(b->ulSubBlockCount * 4));
            // Second list for the sizes, since the table's ulMemory field is about to be reused
            // for addresses.
            if (!b->pSubBlocks || !l->pSubSizes) {
                Fail(l, SND_ERR_MEMORY, "Problem while Allocating memory.");
                break;
            }
            std::memset(b->pSubBlocks, 0, size_t{b->ulSubBlockCount} * 8);
            l->ulState = 12;
            StartRead(l, b->pSubBlocks, b->ulSubBlockCount * 8);
            if (l->ulReadDone && l->ulState == 12) {
                l->ulState = 13;
                again = true;
            }
            break;
        case 13:
            // Runs before the first sub-block is allocated, while ulMemory still holds the size
            // from the file. Doing it later would pick up an address.
            if (l->ulSubIndex == 0 && l->pSubSizes) {
                for (uint32_t i = 0; i < b->ulSubBlockCount; ++i) l->pSubSizes[i] = b->pSubBlocks[i].ulMemory;
            }
            NextSubBlock(l);
            // Goes on at once to a chunk, to the resources, or past an empty sub-block. A failure
            // in state 19 waits for the next step.
            again = l->ulState == 16 || l->ulState == 14 || l->ulState == 13;
            break;
        case 14:
            StartChunk(l);
            again = l->ulState == 15;
            break;
        case 15: PollChunk(l); break;
        case 16: StepResources(l); break;
        case 17:
            // The events are resolved after the resources are loaded and while pBank is still set;
            // SND_fn_pGetLoadingBankEvent and SND_fn_pGetLoadingBankRes find nothing once the
            // loader has let go of the bank.
            for (uint32_t i = 0; i < b->ulEventCount; ++i)
                SND_fn_bInitBinEvent(
                    reinterpret_cast<SND_tdst_BinEvent*>(reinterpret_cast<uint8_t*>(b->pEvents) +
                                                         size_t{i} * SND_C_BIN_EVENT_SIZE),
                    b->pDataArea);
            l->ulState = 18;
            break;
        case 18:
            // Sub-blocks of kind 2 are needed only until the resources are loaded. Their entries
            // are cleared so that the freed address does not stay in the table.
            for (uint32_t i = 0; i < b->ulSubBlockCount; ++i) {
                SND_tdst_LoadedSubBlock& s = b->pSubBlocks[i];
                if (s.lKind == 2) {
                    SND_fn_vFreeSubBlock(FromAddress<void>(s.ulMemory), 2);
                    s = {};
                }
            }
            l->ulState = 21;
            break;
        case 19: StepFailure(l); break;
        default: break;
        }
    }
    // Runs in the same call that reaches 21. The header pointer is dropped without freeing because
    // the bank now owns the header.
    if (l->ulState == 21 && l->pBank) {
        FreeLoaderBuffers(l);
        DestroyStream(l);
        l->pHeader = nullptr;
        l->pBank = nullptr;
    }
}

// 0 idle, 1 running, 2 failed, 3 loaded. Reading 2 or 3 also makes the loader idle, so each result
// is delivered once and the caller must act on it at that moment.
int32_t SND_fn_lGetBankLoaderStatus(SND_tdst_BankLoader* l) {
    if (!l || l->ulIdle) return 0;
    if (l->ulState == 20 || l->ulState == 21) {
        int32_t r = l->ulState == 20 ? 2 : 3;
        l->ulIdle = 1;
        return r;
    }
    return 1;
}

// Only redirects the state; the stream and memory are released by later steps. The caller must go
// on stepping until the status says 2.
void SND_fn_vAbortBankLoader(SND_tdst_BankLoader* l) {
    if (l && l->ulState != 20) l->ulState = 19;
}

SND_tdst_Bank* SND_fn_pGetLoaderBank(const SND_tdst_BankLoader* l) { return l ? l->pBank : nullptr; }

// ---------------------------------------------------------------- the unloader

void SND_fn_vStartBankUnloader(SND_tdst_BankUnloader* u, SND_tdst_Bank* bank) {
    *u = {};
    // The clear above also sets ulIdle to 0, so the unloader is active from here.
    u->pBank = bank;
}

// Takes a bank apart in the order its parts depend on each other: hide it from the lookups, stop
// what is playing, then free resources, data area, sub-blocks and header.
void SND_fn_vStepBankUnloader(SND_tdst_BankUnloader* u) {
    if (!u || u->ulIdle) return;
    SND_tdst_Bank* b = u->pBank;
    switch (u->ulState) {
    case 0:
        // The lookups by editor id skip banks whose ulLoaded is 0, so no new sound finds this bank
        // while it is being taken apart.
        b->ulLoaded = 0;
        u->ulState = 1;
        break;
    case 1:
        for (uint32_t i = 0; i < b->ulEventCount && b->pEvents; ++i) {
            auto* e = reinterpret_cast<SND_tdst_BinEvent*>(reinterpret_cast<uint8_t*>(b->pEvents) +
                                                           size_t{i} * SND_C_BIN_EVENT_SIZE);
            SND_fn_vStopInstancesOfResource(e);
            uint32_t zero = 0;
            std::memcpy(reinterpret_cast<uint8_t*>(e) + 72, &zero, 4);
        }
        for (uint32_t i = 0; i < b->ulResourceCount && b->pResources; ++i)
            SND_fn_vStopBeforeUnLoadResSnd(&b->pResources[i]);
        // Comes after all stop requests and before the first resource is released in state 2.
        SynchroSound();
        u->ulState = 2;
        break;
    case 2:
        if (b->pResources && u->ulResIndex < b->ulResourceCount) {
            // One resource per step. They go before the sub-blocks because non-streamed resources
            // were loaded from that memory.
            SND_fn_vUnLoadResBinarySnd(&b->pResources[u->ulResIndex++]);
            break;
        }
        SND_fn_vFreeSnd(b->pResources);
        b->pResources = nullptr;
        SND_fn_vFreeSnd(b->pDataArea);
        b->pDataArea = nullptr;
        u->ulState = 3;
        break;
    case 3:
        if (b->pSubBlocks && u->ulSubIndex < b->ulSubBlockCount) {
            SND_tdst_LoadedSubBlock& s = b->pSubBlocks[u->ulSubIndex++];
            // The loader has already freed the blocks of kind 2 at the end of the load.
            if (s.lKind != 2) SND_fn_vFreeSubBlock(FromAddress<void>(s.ulMemory), s.lKind);
            s = {};
            break;
        }
        SND_fn_vFreeSnd(b->pSubBlocks);
        b->pSubBlocks = nullptr;
        u->ulState = 4;
        SND_fn_vFreeSnd(b->pHeader);
        b->pHeader = nullptr;
        u->pBank = nullptr;
        break;
    default: break;
    }
}

// 0 idle, 1 running, 2 done. As with the loader, reading the final result makes the unloader idle.
int32_t SND_fn_lGetBankUnloaderStatus(SND_tdst_BankUnloader* u) {
    if (!u || u->ulIdle) return 0;
    if (u->ulState == 4) {
        u->ulIdle = 1;
        return 2;
    }
    return 1;
}

// ---------------------------------------------------------------- the bank manager

namespace {

// A link of the lists below. It does not own pItem: freeing a node leaves the bank or set alone.
struct Node {
    Node* pNext;
    Node* pPrevious;
    uint32_t ulKind;  // 0 load, 1 unload
    void* pItem;      // bank or bank set
};
struct Queue {
    Node* pFirst = nullptr;
    Node* pLast = nullptr;
    uint32_t ulCount = 0;
};

Queue g_BankList;     // kind unused
// Worked strictly from the head. A request stays in the queue while it runs and leaves when its
// bank is finished.
Queue g_Requests;     // bank requests
Queue g_SetRequests;  // bank set requests
// Sets whose banks are still being loaded or unloaded; SND_fn_vStepBankManagerMode2 watches them
// and takes them out.
Queue g_ActiveSets;
// 0 no project tables, 1 banks requested one by one, 2 banks managed through bank sets.
int32_t g_lMode = 0;
bool g_bBankMode = false;
SND_tdst_BankSet* g_pSets = nullptr;
uint32_t g_ulSetCount = 0;

void Append(Queue& q, uint32_t kind, void* item) {
    auto* n = static_cast<Node*>(SND_fn_pvMallocSnd(sizeof(Node)));
    if (!n) return;
    *n = {nullptr, q.pLast, kind, item};
    if (q.pLast) q.pLast->pNext = n;
    else q.pFirst = n;
    q.pLast = n;
    ++q.ulCount;
}

// Works for the head, the tail and a single node alike. It frees the node, so callers fetch pNext
// or pItem beforehand.
void Unlink(Queue& q, Node* n) {
    if (n->pPrevious) n->pPrevious->pNext = n->pNext;
    else q.pFirst = n->pNext;
    if (n->pNext) n->pNext->pPrevious = n->pPrevious;
    else q.pLast = n->pPrevious;
    --q.ulCount;
    SND_fn_vFreeSnd(n);
}

bool Contains(const Queue& q, const void* item) {
    for (Node* n = q.pFirst; n; n = n->pNext)
        if (n->pItem == item) return true;
    return false;
}

SND_tdst_Bank* BankOf(const Node* n) { return static_cast<SND_tdst_Bank*>(n->pItem); }

void RemoveBankRequests(SND_tdst_Bank* bank, uint32_t kind) {
    // In this status the bank may have two load requests queued: the aborted one still being wound
    // down and the one for the reload. Taking out just one leaves the other to keep stepping the
    // loader until the abort is complete.
    bool first_only = kind == 0 && bank->ulStatus == SND_C_BANK_UNLOADING_RELOAD;
    for (Node* n = g_Requests.pFirst; n;) {
        Node* next = n->pNext;
        if (BankOf(n) == bank && n->ulKind == kind) {
            Unlink(g_Requests, n);
            if (first_only) return;
        }
        n = next;
    }
}

// Copies a name field of `size` bytes that need not hold a terminator.
void FieldName(char* out, const char* field, uint32_t size) {
    // `out` needs size + 1 bytes: callers give 37 for a 36-byte set name and 13 for a 12-byte bank
    // name.
    std::memcpy(out, field, size);
    out[size] = 0;
}

SND_tdst_BankRef* RefsOf(SND_tdst_BankSet* s) { return FromAddress<SND_tdst_BankRef>(s->ulRefs); }

SND_tdst_BankSet* FindSet(const char* name) {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < g_ulSetCount; ++i) {
        char set_name[37];
        FieldName(set_name, g_pSets[i].szName, 36);
        if (SND_fn_lStriCmp(set_name, name) == 0) return &g_pSets[i];
    }
    return nullptr;
}

// Moves the bank's load on by one step and returns true when its request can leave the queue. The
// bank's status may have changed during the load, so the result is interpreted against it.
bool StepBankLoad(SND_tdst_Bank* bank) {
    switch (SND_fn_lGetBankLoaderStatus(g_pLoader)) {
    case 0:
        SND_fn_vStartBankLoader(g_pLoader, bank);
        bank->ulStatus = SND_C_BANK_LOADING;
        SND_fn_vStepBankFile(g_pLoader);
        return false;
    case 1: SND_fn_vStepBankFile(g_pLoader); return false;
    case 2:
        // A load that ends without success may have failed or been aborted. LOADING means it
        // failed, UNLOADING means an unload request aborted it, and UNLOADING_RELOAD means it was
        // asked for again, so the next queued request starts over.
        if (bank->ulStatus == SND_C_BANK_LOADING) bank->ulStatus = SND_C_BANK_FAILED;
        else if (bank->ulStatus == SND_C_BANK_UNLOADING) bank->ulStatus = SND_C_BANK_UNLOADED;
        else if (bank->ulStatus == SND_C_BANK_UNLOADING_RELOAD) bank->ulStatus = SND_C_BANK_LOAD_REQUESTED;
        return true;
    default:
        bank->ulStatus = SND_C_BANK_LOADED;
        bank->ulLoaded = 1;
        return true;
    }
}

bool StepBankUnload(SND_tdst_Bank* bank) {
    switch (SND_fn_lGetBankUnloaderStatus(g_pUnloader)) {
    case 0:
        SND_fn_vStartBankUnloader(g_pUnloader, bank);
        bank->ulStatus = SND_C_BANK_UNLOADING;
        SND_fn_vStepBankUnloader(g_pUnloader);
        return false;
    case 1: SND_fn_vStepBankUnloader(g_pUnloader); return false;
    default:
        // A load requested during the unload has changed the status to UNLOADING_RELOAD. Its own
        // request is already in the queue, so only the status needs to change.
        if (bank->ulStatus == SND_C_BANK_UNLOADING) bank->ulStatus = SND_C_BANK_UNLOADED;
        else if (bank->ulStatus == SND_C_BANK_UNLOADING_RELOAD) bank->ulStatus = SND_C_BANK_LOAD_REQUESTED;
        bank->ulLoaded = 0;
        return true;
    }
}

// Decides from the bank's status what a load request means. It returns the bank when the request
// was accepted and null otherwise, which includes a bank that is already loaded or loading.
SND_tdst_Bank* RequestLoad(const char* name) {
    SND_tdst_Bank* b = SND_fn_pFindOrCreateBank(name, true);
    if (!b) {
        Report(SND_ERR_WARNING, "Bank not found.");
        return nullptr;
    }
    switch (b->ulStatus) {
    case SND_C_BANK_FAILED:
    case SND_C_BANK_UNLOADED:
        Append(g_Requests, 0, b);
        b->ulStatus = SND_C_BANK_LOAD_REQUESTED;
        return b;
    case SND_C_BANK_UNLOAD_REQUESTED:
        // The unload has not started yet, so removing its request is enough and the bank simply
        // stays loaded.
        RemoveBankRequests(b, 1);
        b->ulStatus = SND_C_BANK_LOADED;
        return b;
    case SND_C_BANK_UNLOADING:
        // The unload cannot be stopped halfway. The load is queued behind it, and the status
        // records that the bank is wanted again.
        Append(g_Requests, 0, b);
        b->ulStatus = SND_C_BANK_UNLOADING_RELOAD;
        return b;
    default:
        Report(SND_ERR_WARNING, "Warning: Bank is already loaded or is being loaded.");
        return nullptr;
    }
}

// The counterpart of RequestLoad. It does not create unknown banks, and returns null when nothing
// is left to unload.
SND_tdst_Bank* RequestUnload(const char* name) {
    SND_tdst_Bank* b = SND_fn_pFindOrCreateBank(name, false);
    if (!b) {
        Report(SND_ERR_WARNING, "Invalid bank");
        return nullptr;
    }
    switch (b->ulStatus) {
    case SND_C_BANK_LOAD_REQUESTED:
        RemoveBankRequests(b, 0);
        b->ulStatus = SND_C_BANK_UNLOADED;
        return b;
    case SND_C_BANK_LOADING:
        // The loader still holds the bank, so the load is under way. It is aborted and its request
        // stays queued to drive the clean-up.
        if (SND_fn_pGetLoaderBank(g_pLoader)) {
            SND_fn_vAbortBankLoader(g_pLoader);
            b->ulStatus = SND_C_BANK_UNLOADING;
            return b;
        }
        // The loader has finished but its result has not been read yet. This call reads it, which
        // frees the loader for the next request, and then an ordinary unload is queued.
        StepBankLoad(b);
        RemoveBankRequests(b, 0);
        Append(g_Requests, 1, b);
        b->ulStatus = SND_C_BANK_UNLOAD_REQUESTED;
        return b;
    case SND_C_BANK_LOADED:
        Append(g_Requests, 1, b);
        b->ulStatus = SND_C_BANK_UNLOAD_REQUESTED;
        return b;
    case SND_C_BANK_FAILED: b->ulStatus = SND_C_BANK_UNLOADED; return b;
    case SND_C_BANK_UNLOADING_RELOAD:
        RemoveBankRequests(b, 0);
        b->ulStatus = SND_C_BANK_UNLOADING;
        return b;
    default:
        Report(SND_ERR_WARNING, "Warning: Bank is already unloaded or is being unloaded.");
        return nullptr;
    }
}

// Turns the queued set requests into bank requests. All changes are first added up in lPending and
// then applied, so a bank shared by a set being unloaded and one being loaded gets -1 + 1 = 0 and
// is left alone.
void ApplySetRequests() {
    if (g_lMode != 2 || g_SetRequests.ulCount == 0) return;
    for (Node* n = g_SetRequests.pFirst; n; n = n->pNext) {
        auto* set = static_cast<SND_tdst_BankSet*>(n->pItem);
        SND_tdst_BankRef* refs = RefsOf(set);
        for (uint32_t i = 0; i < set->ulRefCount; ++i) {
            char name[13];
            FieldName(name, refs[i].szName, 12);
            SND_tdst_Bank* b = SND_fn_pFindOrCreateBank(name, true);
            if (!b) {
                Report(SND_ERR_WARNING, "Error while loading a bank of a BankSet.");
                return;
            }
            b->lPending += n->ulKind == 0 ? 1 : -1;
        }
    }
    while (Node* n = g_SetRequests.pFirst) {
        auto* set = static_cast<SND_tdst_BankSet*>(n->pItem);
        // Unlinking frees the node, so the set was taken from it first.
        Unlink(g_SetRequests, n);
        SND_tdst_BankRef* refs = RefsOf(set);
        for (uint32_t i = 0; i < set->ulRefCount; ++i) {
            char name[13];
            FieldName(name, refs[i].szName, 12);
            SND_tdst_Bank* b = SND_fn_pFindOrCreateBank(name, false);
            if (!b || b->lPending == 0) continue;
            int32_t d = b->lPending;
            auto count = static_cast<int32_t>(b->ulRefCount);
            // Keeps the reference count from going below zero: with count 1 and a change of -2,
            // the change becomes -1.
            if (d < 0 && -d > count) d = -count;
            // With count 0 and change 1 the bank gains its first user and is loaded; with count 1
            // and change 1 the count just rises to 2. With count 1 and change -1 it reaches 0 and
            // the branch below unloads it.
            if (count < d) {
                SND_tdst_Bank* h = RequestLoad(name);
                refs[i].ulUnloadHandle = 0;
                refs[i].ulLoadHandle = ToAddress(h);
                if (!h) Report(SND_ERR_WARNING, "Error while loading a bank of a BankSet.");
            } else if (count + d == 0) {
                SND_tdst_Bank* h = RequestUnload(name);
                refs[i].ulLoadHandle = 0;
                refs[i].ulUnloadHandle = ToAddress(h);
                if (!h) Report(SND_ERR_WARNING, "Error while unloading a bank of a BankSet.");
            }
            b->ulRefCount = static_cast<uint32_t>(count + d);
            // Marks the change as applied. Another set further back in the queue that names the
            // same bank skips it, so the handle lies in the first set's reference.
            b->lPending = 0;
        }
        // A set enters once even if it was both loaded and unloaded in this batch; its ulState
        // says what it is waiting for.
        if (!Contains(g_ActiveSets, set)) Append(g_ActiveSets, 0, set);
    }
}

// Answers 0 invalid, 1 failed, 2 still loading, 3 loaded. A bank being unloaded for a reload
// counts as loading.
int32_t CheckBank(SND_tdst_Bank* bank) {
    if (!bank) {
        Report(SND_ERR_WARNING, "Invalid sound bank handle.");
        return 0;
    }
    switch (bank->ulStatus) {
    case SND_C_BANK_LOAD_REQUESTED:
    case SND_C_BANK_LOADING:
    case SND_C_BANK_UNLOADING_RELOAD: return 2;
    case SND_C_BANK_LOADED: return 3;
    case SND_C_BANK_FAILED: return 1;
    default: Report(SND_ERR_WARNING, "Invalid load status."); return 0;
    }
}

// Answers 0 invalid, 1 still unloading, 2 unloaded.
int32_t UnloadStatus(SND_tdst_Bank* bank) {
    if (!bank) {
        Report(SND_ERR_WARNING, "Invalid sound bank handle.");
        return 0;
    }
    if (bank->ulStatus == SND_C_BANK_UNLOAD_REQUESTED || bank->ulStatus == SND_C_BANK_UNLOADING) return 1;
    if (bank->ulStatus == SND_C_BANK_UNLOADED) return 2;
    Report(SND_ERR_WARNING, "Invalid load status.");
    return 0;
}

// Checks the banks a set is waiting for and returns true when the set can leave the active list.
// Handles of loaded banks are cleared, so later calls do not ask about them again.
bool UpdateLoadingSet(SND_tdst_BankSet* set) {
    SND_tdst_BankRef* refs = RefsOf(set);
    if (set->ulRefCount == 0) {
        set->ulState = SND_C_SET_LOADED;
        return true;
    }
    bool failure = false, pending = false;
    for (uint32_t i = 0; i < set->ulRefCount && !failure && !pending; ++i) {
        // A null handle means nothing to wait for: either this set requested no load for the bank,
        // or the bank has already been seen loaded.
        if (!refs[i].ulLoadHandle) continue;
        switch (CheckBank(FromAddress<SND_tdst_Bank>(refs[i].ulLoadHandle))) {
        case 3: refs[i].ulLoadHandle = 0; break;
        case 2: pending = true; break;
        case 1:
        case 0:
            refs[i].ulLoadHandle = 0;
            failure = true;
            break;
        default: failure = true; break;
        }
    }
    if (pending && !failure) return false;
    if (!failure) {
        set->ulState = SND_C_SET_LOADED;
        return true;
    }
    // One failed bank fails the whole set, and each of its banks gives back one reference. A bank
    // at count 2 falls to 1 and stays for its other user; one at count 1 is unloaded.
    set->ulState = SND_C_SET_UNLOADING;
    for (uint32_t i = 0; i < set->ulRefCount; ++i) {
        char name[13];
        FieldName(name, refs[i].szName, 12);
        SND_tdst_Bank* b = SND_fn_pFindOrCreateBank(name, false);
        if (!b || b->ulRefCount == 0) continue;
        if (--b->ulRefCount == 0) {
            SND_tdst_Bank* h = RequestUnload(name);
            refs[i].ulUnloadHandle = ToAddress(h);
            if (!h) Report(SND_ERR_WARNING, "Error while unloading a bank of a BankSet.");
        }
    }
    return true;
}

bool UpdateUnloadingSet(SND_tdst_BankSet* set) {
    SND_tdst_BankRef* refs = RefsOf(set);
    for (uint32_t i = 0; i < set->ulRefCount; ++i) {
        if (!refs[i].ulUnloadHandle) continue;
        int32_t s = UnloadStatus(FromAddress<SND_tdst_Bank>(refs[i].ulUnloadHandle));
        // Only a bank still on its way out holds the set back; handles that gave 2 are cleared and
        // not asked again.
        if (s == 1) return false;
        if (s == 2) refs[i].ulUnloadHandle = 0;
    }
    set->ulState = SND_C_SET_UNLOADED;
    return true;
}

}  // namespace

void SND_fn_vFreeQueue(void* list) {
    // Frees the nodes but not the banks or sets they point to, which the caller must release or
    // keep elsewhere.
    auto* q = static_cast<Queue*>(list);
    while (q->pFirst) Unlink(*q, q->pFirst);
}

// Looks a bank up by name and can add it as unloaded. The record stays in g_BankList until
// SND_fn_bUnloadProjectBanks, so bank pointers serve as handles until then. It takes no lock
// itself.
SND_tdst_Bank* SND_fn_pFindOrCreateBank(const char* name, bool create) {
    if (!name) return nullptr;
    // Names are cut to ten characters, so two that differ only after the tenth mean the same bank.
    char wanted[kBankNameMax + 1];
    SND_fn_vStrncpy(wanted, name, sizeof wanted);
    for (Node* n = g_BankList.pFirst; n; n = n->pNext) {
        if (SND_fn_lStriCmp(BankOf(n)->szName, wanted) == 0) return BankOf(n);
    }
    if (!create) return nullptr;
    auto* b = static_cast<SND_tdst_Bank*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_Bank)));
    if (!b) {
        Report(SND_ERR_MEMORY, "Problem while Allocating memory.");
        return nullptr;
    }
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    std::memcpy(b->szName, wanted, std::strlen(wanted));
    b->ulStatus = SND_C_BANK_UNLOADED;
    Append(g_BankList, 0, b);
    return b;
}

bool SND_fn_bInitBankMode() {
    SND_fn_vFreeQueue(&g_BankList);
    SND_fn_vFreeQueue(&g_Requests);
    g_bBankMode = true;
    SND_fn_vBankLoaderDestroy(g_pLoader);
    SND_fn_vBankUnloaderDestroy(g_pUnloader);
    g_pLoader = SND_fn_pBankLoaderCreate();
    g_pUnloader = SND_fn_pBankUnloaderCreate();
    // Either both machines exist or neither does, as the step functions use them without checking
    // which one is there.
    if (!g_pLoader || !g_pUnloader) {
        SND_fn_vBankLoaderDestroy(g_pLoader);
        SND_fn_vBankUnloaderDestroy(g_pUnloader);
        g_pLoader = nullptr;
        g_pUnloader = nullptr;
        Report(SND_ERR_MEMORY, "Problem while Allocating memory.");
        return false;
    }
    return true;
}

// Copies the project's bank sets into one block, the sets first and all their references behind
// them. `table` holds an engine address and a count; null or a count of 0 leaves no sets and
// selects mode 1.
void SND_fn_vSetBankSets(const uint32_t* table) {
    SND_M_EnterSnd(kFile);
    SND_fn_vFreeSnd(g_pSets);
    g_pSets = nullptr;
    g_ulSetCount = 0;
    uint64_t size = 0;
    const uint8_t* stored = table && table[1] ? FromAddress<uint8_t>(table[0]) : nullptr;
    uint32_t count = stored ? table[1] : 0;
    // Word 44 of a stored set is its reference count. Two sets with 3 and 1 references need 2 * 48
    // + 4 * 20 = 176 bytes: the references start at 96 and those of the second set at 96 + 60 =
    // 156.
    for (uint32_t i = 0; i < count; ++i)
        size += SND_C_BANK_SET_SIZE + uint64_t{SND_fn_ulStoredWord(stored + size_t{i} * SND_C_BANK_SET_SIZE, 44)} *
                                          SND_C_BANK_REF_SIZE;
    if (size != 0 && size <= 0x7FFFFFFF)
        g_pSets = static_cast<SND_tdst_BankSet*>(SND_fn_pvMallocSnd(static_cast<uint32_t>(size)));
    if (g_pSets) {
        auto* refs = reinterpret_cast<SND_tdst_BankRef*>(g_pSets + count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* s = stored + size_t{i} * SND_C_BANK_SET_SIZE;
            SND_tdst_BankSet& set = g_pSets[i];
            std::memcpy(set.szName, s, 36);
            set.ulState = SND_C_SET_UNLOADED;
            set.ulRefCount = SND_fn_ulStoredWord(s, 44);
            set.ulRefs = ToAddress(refs);
            const uint8_t* list = FromAddress<uint8_t>(SND_fn_ulStoredWord(s, 40));
            for (uint32_t k = 0; k < set.ulRefCount; ++k) {
                std::memcpy(refs[k].szName, list + size_t{k} * SND_C_BANK_REF_SIZE, 12);
                refs[k].ulLoadHandle = refs[k].ulUnloadHandle = 0;
            }
            refs += set.ulRefCount;
        }
        g_ulSetCount = count;
    }
    g_lMode = g_ulSetCount ? 2 : 1;
    SND_fn_vQuitCriticalSectionThreadSnd();
}

void SND_fn_vFreeBankSets() {
    SND_M_EnterSnd(kFile);
    // Both queues point into the set block, so they are emptied before it is freed.
    SND_fn_vFreeQueue(&g_SetRequests);
    SND_fn_vFreeQueue(&g_ActiveSets);
    SND_fn_vFreeSnd(g_pSets);
    g_pSets = nullptr;
    g_ulSetCount = 0;
    SND_fn_vQuitCriticalSectionThreadSnd();
}

SND_tdst_Bank* SND_fn_bRequestBankLoad(const char* name) {
    SND_M_EnterSnd(kFile);
    SND_tdst_Bank* b = RequestLoad(name);
    SND_fn_vQuitCriticalSectionThreadSnd();
    return b;
}

SND_tdst_Bank* SND_fn_bRequestBankUnload(const char* name) {
    SND_M_EnterSnd(kFile);
    SND_tdst_Bank* b = RequestUnload(name);
    SND_fn_vQuitCriticalSectionThreadSnd();
    return b;
}

// Takes a bank returned by a load request; the answers are those of CheckBank.
int32_t SND_fn_bCheckBankHandle(SND_tdst_Bank* bank) {
    SND_M_EnterSnd(kFile);
    int32_t r = CheckBank(bank);
    SND_fn_vQuitCriticalSectionThreadSnd();
    return r;
}

int32_t SND_fn_lGetBankUnloadStatus(SND_tdst_Bank* bank) {
    SND_M_EnterSnd(kFile);
    int32_t r = UnloadStatus(bank);
    SND_fn_vQuitCriticalSectionThreadSnd();
    return r;
}

// Mode 0 applies the request at once, together with any queued earlier. Mode 1 leaves it queued
// for SND_fn_vCommitBankSetRequests, so that several sets can be exchanged in one batch. The set
// is returned when the request was queued.
SND_tdst_BankSet* SND_fn_pRequestBankSetLoad(const char* name, int32_t mode) {
    SND_M_EnterSnd(kFile);
    SND_tdst_BankSet* set = FindSet(name);
    SND_tdst_BankSet* result = nullptr;
    if (!set) {
        Report(SND_ERR_WARNING, "BankSet not found.");
    } else if (set->ulState == SND_C_SET_LOADING || set->ulState == SND_C_SET_LOADED) {
        Report(SND_ERR_WARNING, "Warning: BankSet already loaded or is being loaded.");
    } else if (set->ulState == SND_C_SET_FAILED || set->ulState == SND_C_SET_UNLOADING ||
               set->ulState == SND_C_SET_UNLOADED) {
        set->ulState = SND_C_SET_LOADING;
        if (mode == 0 || mode == 1) {
            Append(g_SetRequests, 0, set);
            if (mode == 0) ApplySetRequests();
            result = set;
        }
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
    return result;
}

// Accepts a set that is loading, loaded or failed; mode works as in the load request.
SND_tdst_BankSet* SND_fn_pRequestBankSetUnload(const char* name, int32_t mode) {
    SND_M_EnterSnd(kFile);
    SND_tdst_BankSet* set = FindSet(name);
    SND_tdst_BankSet* result = nullptr;
    if (!set) {
        Report(SND_ERR_WARNING, "BankSet not found.");
    } else if (set->ulState == SND_C_SET_UNLOADING || set->ulState == SND_C_SET_UNLOADED) {
        Report(SND_ERR_WARNING, "BankSet not loaded.");
    } else if (set->ulState >= SND_C_SET_LOADING && set->ulState <= SND_C_SET_FAILED) {
        set->ulState = SND_C_SET_UNLOADING;
        if (mode == 0 || mode == 1) {
            Append(g_SetRequests, 1, set);
            if (mode == 0) ApplySetRequests();
            result = set;
        }
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
    return result;
}

void SND_fn_vCommitBankSetRequests() {
    SND_M_EnterSnd(kFile);
    ApplySetRequests();
    SND_fn_vQuitCriticalSectionThreadSnd();
}

// Uses the same numbers as CheckBank: 1 failed, 2 loading, 3 loaded. Any other state, such as a
// failed load that is being rolled back, gives 0 with a warning.
int32_t SND_fn_lGetBankSetLoadState(SND_tdst_BankSet* set) {
    SND_M_EnterSnd(kFile);
    int32_t r = 0;
    if (!set) {
        Report(SND_ERR_WARNING, "Invalid sound bank handle.");
    } else if (set->ulState == SND_C_SET_LOADING) {
        r = 2;
    } else if (set->ulState == SND_C_SET_LOADED) {
        r = 3;
    } else if (set->ulState == SND_C_SET_FAILED) {
        r = 1;
    } else {
        char name[37], text[96];
        FieldName(name, set->szName, 36);
        std::snprintf(text, sizeof text, "Invalid load status for BankSet %s.", name);
        Report(SND_ERR_WARNING, text);
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
    return r;
}

int32_t SND_fn_lGetBankSetUnloadState(SND_tdst_BankSet* set) {
    SND_M_EnterSnd(kFile);
    int32_t r = 0;
    if (!set) Report(SND_ERR_WARNING, "Invalid sound bank handle.");
    else if (set->ulState == SND_C_SET_UNLOADING) r = 1;
    else if (set->ulState == SND_C_SET_UNLOADED) r = 2;
    else Report(SND_ERR_WARNING, "Invalid load status.");
    SND_fn_vQuitCriticalSectionThreadSnd();
    return r;
}

bool SND_fn_bLoadBankSetSync(const char* name) {
    SND_tdst_BankSet* set = SND_fn_pRequestBankSetLoad(name, 0);
    if (!set) return false;
    int32_t state;
    // Blocks the caller and steps the manager itself, so it does not depend on the regular update.
    // The lock is taken and released inside each call, not held over the whole wait.
    do {
        SND_fn_vStepBankManagerMode2();
        state = SND_fn_lGetBankSetLoadState(set);
    } while (state == 2);
    return state == 3;
}

bool SND_fn_bUnloadBankSetSync(const char* name) {
    SND_tdst_BankSet* set = SND_fn_pRequestBankSetUnload(name, 0);
    if (!set) return false;
    int32_t state;
    do {
        SND_fn_vStepBankManagerMode2();
        state = SND_fn_lGetBankSetUnloadState(set);
    } while (state == 1);
    // Any state other than 1 ends the loop, and only 2 counts as success.
    return state == 2;
}

void SND_fn_vStepBankRequests() {
    SND_M_EnterSnd(kFile);
    // Requests that finish make room for the next one in the same call; the first that is still
    // running ends the loop. A bank's load and unload therefore happen in the order they were
    // queued.
    while (Node* n = g_Requests.pFirst) {
        bool finished = n->ulKind == 0 ? StepBankLoad(BankOf(n)) : StepBankUnload(BankOf(n));
        if (!finished) break;
        Unlink(g_Requests, n);
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
}

void SND_fn_vStepBankManagerMode2() {
    SND_M_EnterSnd(kFile);
    // Runs first, so the sets below see the new bank states in the same call. It enters the sound
    // lock again while this function holds it, so that lock must allow nested entry by one thread.
    SND_fn_vStepBankRequests();
    for (Node* n = g_ActiveSets.pFirst; n;) {
        // Fetched now because Unlink may free n.
        Node* next = n->pNext;
        auto* set = static_cast<SND_tdst_BankSet*>(n->pItem);
        bool done = false;
        if (set->ulState == SND_C_SET_LOADING) done = UpdateLoadingSet(set);
        else if (set->ulState == SND_C_SET_UNLOADING) done = UpdateUnloadingSet(set);
        if (done) Unlink(g_ActiveSets, n);
        n = next;
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
}

void SND_fn_vUpdateBankManager() {
    if (!g_bBankMode) return;
    if (g_lMode == 1) SND_fn_vStepBankRequests();
    else if (g_lMode == 2) SND_fn_vStepBankManagerMode2();
}

bool SND_fn_bIsBankManagerBusy() {
    if (!g_bBankMode) return false;
    SND_M_EnterSnd(kFile);
    // In mode 2 the active sets are counted and not the bank requests, since the sets are what the
    // callers wait for.
    bool busy = g_lMode == 1 ? g_Requests.ulCount != 0 : g_lMode == 2 ? g_ActiveSets.ulCount != 0 : false;
    SND_fn_vQuitCriticalSectionThreadSnd();
    return busy;
}

// Unloads and frees all banks, then tears down the sets and both machines and leaves bank mode. It
// waits for each unload. False means bank mode was off or some bank did not end as unloaded; the
// teardown is completed in the second case too.
bool SND_fn_bUnloadProjectBanks() {
    SND_M_EnterSnd(kFile);
    if (!g_bBankMode) {
        Report(SND_ERR_WARNING, "ERROR: Cannot unload project, project has not been initialized yet.");
        SND_fn_vQuitCriticalSectionThreadSnd();
        return false;
    }
    bool all = true;
    while (Node* n = g_BankList.pFirst) {
        SND_tdst_Bank* b = BankOf(n);
        if (b->ulLoaded) {
            RequestUnload(b->szName);
            int32_t s;
            while ((s = UnloadStatus(b)) == 1) SND_fn_vStepBankRequests();
            all = all && s == 2;
        }
        // Queued requests point to this bank, so they go before its memory does.
        RemoveBankRequests(b, 0);
        RemoveBankRequests(b, 1);
        // The event table outlives unloading, so this is where it is finally freed.
        SND_fn_vFreeSnd(b->pEvents);
        SND_fn_vFreeSnd(b);
        Unlink(g_BankList, n);
    }
    SND_fn_vFreeQueue(&g_Requests);
    SND_fn_vFreeQueue(&g_SetRequests);
    SND_fn_vFreeQueue(&g_ActiveSets);
    SND_fn_vFreeSnd(g_pSets);
    g_pSets = nullptr;
    g_ulSetCount = 0;
    SND_fn_vBankLoaderDestroy(g_pLoader);
    SND_fn_vBankUnloaderDestroy(g_pUnloader);
    g_pLoader = nullptr;
    g_pUnloader = nullptr;
    g_bBankMode = false;
    g_lMode = 0;
    SND_fn_vQuitCriticalSectionThreadSnd();
    return all;
}

// ---------------------------------------------------------------- lookups

namespace {
SND_tdst_BinEvent* EventAt(SND_tdst_Bank* b, uint32_t i) {
    // Records lie 100 bytes apart, so event 3 starts at byte 300; the offset is counted in bytes
    // and not by the type's size.
    return reinterpret_cast<SND_tdst_BinEvent*>(reinterpret_cast<uint8_t*>(b->pEvents) + size_t{i} * SND_C_BIN_EVENT_SIZE);
}
}  // namespace

// Searches the loaded banks in the order they were first named, and the first match wins. Testing
// ulLoaded is needed because pEvents stays set after an unload.
SND_tdst_BinEvent* SND_fn_pFindBankEventByEditorId(uint32_t editor_id) {
    for (Node* n = g_BankList.pFirst; n; n = n->pNext) {
        SND_tdst_Bank* b = BankOf(n);
        if (!b->ulLoaded || !b->pEvents) continue;
        for (uint32_t i = 0; i < b->ulEventCount; ++i) {
            if (SND_fn_ulStoredWord(reinterpret_cast<uint8_t*>(EventAt(b, i)), 0) == editor_id) return EventAt(b, i);
        }
    }
    return nullptr;
}

SND_tdst_BinRes* SND_fn_pFindBankResByEditorId(uint32_t editor_id) {
    for (Node* n = g_BankList.pFirst; n; n = n->pNext) {
        SND_tdst_Bank* b = BankOf(n);
        if (!b->ulLoaded || !b->pResources) continue;
        for (uint32_t i = 0; i < b->ulResourceCount; ++i) {
            if (static_cast<uint32_t>(b->pResources[i].lId) == editor_id) return &b->pResources[i];
        }
    }
    return nullptr;
}

// Ids inside a bank index its own tables; one outside them names nothing.
SND_tdst_BinEvent* SND_fn_pGetLoadingBankEvent(int32_t index) {
    // Answers for the bank the loader holds at this moment, so it gives null once the load has
    // ended. With 5 events, indexes 0 to 4 are valid.
    SND_tdst_Bank* b = SND_fn_pGetLoaderBank(g_pLoader);
    if (!b || !b->pEvents || index < 0 || static_cast<uint32_t>(index) >= b->ulEventCount) return nullptr;
    return EventAt(b, static_cast<uint32_t>(index));
}

SND_tdst_BinRes* SND_fn_pGetLoadingBankRes(int32_t index) {
    SND_tdst_Bank* b = SND_fn_pGetLoaderBank(g_pLoader);
    if (!b || !b->pResources || index < 0 || static_cast<uint32_t>(index) >= b->ulResourceCount) return nullptr;
    return &b->pResources[index];
}

namespace snd {
BankLoaderView ViewBankLoader() {
    // Without a loader it reports an idle one with both buffer sides at rest, so callers need no
    // special case.
    if (!g_pLoader) return {1, 0, 0, -2, -2, nullptr};
    return {g_pLoader->ulIdle, g_pLoader->ulState, g_pLoader->ulFailure, g_pLoader->lReadIndex, g_pLoader->lCopyIndex,
            g_pLoader->pBank};
}
int32_t BankManagerMode() { return g_lMode; }
SND_tdst_BankSet* FindBankSet(const char* name) { return FindSet(name); }
uint32_t BankRequestCount() { return g_Requests.ulCount; }
void ResetBanksForTests() {
    // Does the full teardown if bank mode is on. The lines below also cover sets that were
    // installed without bank mode.
    if (g_bBankMode) SND_fn_bUnloadProjectBanks();
    SND_fn_vFreeQueue(&g_SetRequests);
    SND_fn_vFreeQueue(&g_ActiveSets);
    SND_fn_vFreeSnd(g_pSets);
    g_pSets = nullptr;
    g_ulSetCount = 0;
    g_lMode = 0;
}
}  // namespace snd
