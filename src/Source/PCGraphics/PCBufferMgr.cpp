/*
 * Creates, uploads and retires vertex and index buffers whose system-memory copies outlive their
 * device parts. Holders write into the copy and Upload sends it while the dirty byte is set; a
 * failed lock leaves the byte set, so a later Upload tries again. The manager's lists own the
 * buffers: the last Release calls Retire, which moves a buffer from its live list to a released
 * one, or deletes it. Default-pool buffers must be gone before a device reset, so OnDeviceLost
 * runs before it and OnDeviceReset afterwards.
 */
#include "Source/PCGraphics/PCBufferMgr.h"

#include <algorithm>
#include <cstring>

#include "PCShell/PCexit.h"
#include "Source/PCGraphics/PCD3DError.h"
#include "Source/PCGraphics/PCStream.h"

PCBufferMgr g_BufferMgr;

namespace {

// Does nothing when the item is not listed.
template <typename T>
void Unlist(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

// Writes quads 0 .. count / 6 - 1 of the shared quad layout.
void FillQuads(PCIndexBuffer* b) {
    uint16_t* p = b->Indices();
    // The division drops an incomplete last quad, leaving its indices as they were.
    const uint32_t quads = b->mul_Capacity / 6;
    for (uint32_t q = 0; q < quads; ++q) {
        // Quad 2 gets 8, 9, 10, 8, 10, 11. Indices are 16 bits wide, so quad 16383, ending at
        // vertex 65535, is the last with vertices of its own.
        const auto v = static_cast<uint16_t>(4 * q);
        p[0] = v;
        p[1] = static_cast<uint16_t>(v + 1);
        p[2] = static_cast<uint16_t>(v + 2);
        p[3] = v;
        p[4] = static_cast<uint16_t>(v + 2);
        p[5] = static_cast<uint16_t>(v + 3);
        p += 6;
    }
    b->muc_Dirty = 1;
}

}  // namespace

// ------------------------------------------------------------------ vertex buffers

PCVertexBufferBase::PCVertexBufferBase(PCBufferMgr* mgr, uint32_t count, uint32_t stride, uint32_t format)
    : mp_Data(new uint8_t[static_cast<size_t>(count) * stride]()),
      mul_Capacity(count),
      mul_Stride(stride),
      mul_Format(format),
      mp_Mgr(mgr) {}

PCVertexBufferBase::~PCVertexBufferBase() {
    PCStream::ForgetBuffer(this);
    // In a destructor this call reaches the base class version, even if a derived class overrides
    // it.
    ReleaseDevice();
}

void PCVertexBufferBase::ReleaseDevice() {
    if (mp_Buffer) mp_Buffer->Release();
    // The null pointer makes a second call harmless to the count and lets Init create the buffer
    // again.
    mp_Buffer = nullptr;
}

bool PCVertexBufferBase::CreateDeviceBuffer(uint32_t usage, const char* operation) {
    gfx::Device* dev = mp_Mgr->GetDevice();
    // Starts as a failure, so a missing device takes the same error path as a refused creation.
    gfx::Result r = gfx::D3DERR_INVALIDCALL;
    if (dev) r = dev->CreateVertexBuffer(mul_Capacity * mul_Stride, usage, mul_Format, gfx::POOL_DEFAULT, &mp_Buffer);
    if (gfx::Failed(r)) {
        mp_Buffer = nullptr;
        // The game ends after this frame; the buffer stays without its device part.
        PC_SetExitCode(PC_EXIT_BUFFER_FAILED);
        PCGraphics_ReportD3DError(operation, "IDirect3DDevice9::CreateVertexBuffer", r);
        return false;
    }
    // A new device buffer has no defined content, so the copy must be sent even if it was clean
    // before.
    muc_Dirty = 1;
    return true;
}

void PCVertexBuffer::Init(bool upload) {
    if (mp_Buffer) return;
    if (!CreateDeviceBuffer(gfx::USAGE_WRITEONLY, "PCVertexBuffer::Init")) return;
    if (upload) Upload();
}

void PCVertexBuffer::Upload() {
    if (!muc_Dirty || !mp_Buffer) return;
    void* p = nullptr;
    // Offset 0 and size 0 lock the whole buffer.
    if (gfx::Failed(mp_Buffer->Lock(0, 0, &p, gfx::LOCK_NOSYSLOCK))) return;
    std::memcpy(p, mp_Data.get(), static_cast<size_t>(mul_Capacity) * mul_Stride);
    mp_Buffer->Unlock();
    muc_Dirty = 0;
}

void PCVertexBuffer::Release() {
    // Keeps an extra Release at zero from wrapping the unsigned count.
    if (mul_RefCount == 0) return;
    // Retire may delete this object, so no member may be touched after it.
    if (--mul_RefCount == 0) mp_Mgr->Retire(this);
}

void PCDynVertexBuffer::Init(bool upload) {
    if (mp_Buffer) return;
    if (!CreateDeviceBuffer(gfx::USAGE_DYNAMIC | gfx::USAGE_WRITEONLY, "PCDynVertexBuffer::Init")) return;
    // The new device buffer is empty, so the ring restarts at vertex 0, where Upload discards.
    mul_BatchStart = mul_Cursor = mul_BatchCount = 0;
    if (upload) Upload();
}

uint8_t* PCDynVertexBuffer::Lock(uint32_t n) {
    // Growing replaces the copy, so pointers from earlier locks become invalid and batches already
    // written are lost.
    if (mul_Capacity < n) {
        ReleaseDevice();
        mp_Data.reset(new uint8_t[static_cast<size_t>(n) * mul_Stride]());
        mul_Capacity = n;
        mul_BatchStart = mul_Cursor = mul_BatchCount = 0;
        Init(false);
    }
    // With capacity 100 and cursor 80, 20 vertices still fit exactly, while 30 would reach 110 and
    // start again at 0. A batch is never split across the end.
    if (mul_Cursor + n > mul_Capacity) mul_Cursor = 0;
    mul_BatchStart = mul_Cursor;
    mul_BatchCount = n;
    muc_Dirty = 1;
    return mp_Data.get() + static_cast<size_t>(mul_BatchStart) * mul_Stride;
}

void PCDynVertexBuffer::Upload() {
    if (!muc_Dirty || !mp_Buffer) return;
    const uint32_t offset = mul_BatchStart * mul_Stride;
    const uint32_t size = mul_BatchCount * mul_Stride;
    // A size of 0 would not mean an empty lock to the device, so an empty batch skips it.
    if (size) {
        // Discarding at vertex 0 gives the ring fresh memory while earlier draws may still read
        // the old. Further batches promise not to touch vertices already in use, which holds
        // because the cursor only moves forward until it wraps.
        const uint32_t flags = gfx::LOCK_NOSYSLOCK | (mul_BatchStart == 0 ? gfx::LOCK_DISCARD : gfx::LOCK_NOOVERWRITE);
        void* p = nullptr;
        if (gfx::Failed(mp_Buffer->Lock(offset, size, &p, flags))) return;
        std::memcpy(p, mp_Data.get() + offset, size);
        mp_Buffer->Unlock();
    }
    // Only here does the cursor pass the batch: start 80 with 20 vertices moves it to 100.
    // Clearing the dirty byte keeps a second Upload from moving it again.
    mul_Cursor += mul_BatchCount;
    muc_Dirty = 0;
}

void PCDynVertexBuffer::Release() {
    if (mul_RefCount == 0) return;
    if (--mul_RefCount == 0) mp_Mgr->Retire(this);
}

// ------------------------------------------------------------------ index buffers

PCIndexBuffer::PCIndexBuffer(PCBufferMgr* mgr, uint32_t count)
    : mp_Data(new uint8_t[static_cast<size_t>(count) * 2]()), mul_Capacity(count), mp_Mgr(mgr) {}

PCIndexBuffer::~PCIndexBuffer() { ReleaseDevice(); }

void PCIndexBuffer::ReleaseDevice() {
    if (mp_Buffer) mp_Buffer->Release();
    mp_Buffer = nullptr;
}

void PCIndexBuffer::Init(bool upload) {
    if (mp_Buffer) return;
    gfx::Device* dev = mp_Mgr->GetDevice();
    gfx::Result r = gfx::D3DERR_INVALIDCALL;
    // Each index takes two bytes.
    if (dev) r = dev->CreateIndexBuffer(mul_Capacity * 2, gfx::USAGE_WRITEONLY, gfx::FMT_INDEX16, gfx::POOL_DEFAULT,
                                        &mp_Buffer);
    if (gfx::Failed(r)) {
        mp_Buffer = nullptr;
        PC_SetExitCode(PC_EXIT_BUFFER_FAILED);
        PCGraphics_ReportD3DError("PCIndexBuffer::Init", "IDirect3DDevice9::CreateIndexBuffer", r);
        return;
    }
    muc_Dirty = 1;
    if (upload) Upload();
}

bool PCIndexBuffer::Grow(uint32_t count) {
    if (mul_Capacity >= count) return false;
    ReleaseDevice();
    mp_Data.reset(new uint8_t[static_cast<size_t>(count) * 2]());
    mul_Capacity = count;
    // The new copy is all zeros, so the caller has to fill it and set the dirty byte before the
    // next upload.
    Init(false);
    return true;
}

void PCIndexBuffer::Upload() {
    if (!muc_Dirty || !mp_Buffer) return;
    void* p = nullptr;
    if (gfx::Failed(mp_Buffer->Lock(0, 0, &p, gfx::LOCK_NOSYSLOCK))) return;
    std::memcpy(p, mp_Data.get(), static_cast<size_t>(mul_Capacity) * 2);
    mp_Buffer->Unlock();
    muc_Dirty = 0;
}

void PCIndexBuffer::Release() {
    if (mul_RefCount == 0) return;
    if (--mul_RefCount == 0) mp_Mgr->Retire(this);
}

// ------------------------------------------------------------------ manager

PCBufferMgr::~PCBufferMgr() { Close(); }

void PCBufferMgr::SetDevice(gfx::Device* device) {
    if (mb_Ready) return;
    mp_Device = device;
    // A null device leaves the manager not ready, so a later call can still supply one.
    mb_Ready = device != nullptr;
    // Buffers made before the device (meshes loaded first) get their device
    // part now, from their copies.
    if (mb_Ready) OnDeviceReset();
}

// The caller holds the initial reference. Without a device only the copy exists, and SetDevice
// creates the rest.
PCIndexBuffer* PCBufferMgr::CreateIndexBuffer(uint32_t count) {
    auto* b = new PCIndexBuffer(this, count);
    if (mb_Ready) b->Init(false);
    m_IndexBuffers.push_back(b);
    return b;
}

PCVertexBuffer* PCBufferMgr::CreateVertexBuffer(uint32_t count, uint32_t stride, uint32_t format) {
    auto* b = new PCVertexBuffer(this, count, stride, format);
    if (mb_Ready) b->Init(false);
    m_VertexBuffers.push_back(b);
    return b;
}

PCDynVertexBuffer* PCBufferMgr::GetDynVertexBuffer(uint32_t count, uint32_t stride, uint32_t format) {
    auto it = m_DynBuffers.find(format);
    if (it != m_DynBuffers.end()) {
        // The first caller gets the count of 1 a new buffer starts with; later callers add theirs
        // here.
        ++it->second->mul_RefCount;
        return it->second;
    }
    auto* b = new PCDynVertexBuffer(this, count, stride, format);
    // Not guarded by mb_Ready as the static creators are: without a device this reports a failure
    // and sets the exit code, so SetDevice must come first.
    b->Init(false);
    m_DynBuffers.emplace(format, b);
    return b;
}

PCIndexBuffer* PCBufferMgr::GetQuadIndexBuffer(uint32_t n) {
    const uint32_t needed = 6 * n;
    if (!mp_QuadBuffer) {
        mp_QuadBuffer = CreateIndexBuffer(needed);
        ++mp_QuadBuffer->mul_RefCount;
        FillQuads(mp_QuadBuffer);
    } else if (mp_QuadBuffer->Grow(needed)) {
        FillQuads(mp_QuadBuffer);
    }
    return mp_QuadBuffer;
}

void PCBufferMgr::Retire(PCVertexBuffer* b) {
    // Off the live list first, so that a later device loss, reset or close does not reach the
    // buffer through two lists.
    Unlist(m_VertexBuffers, b);
    // Without a device no frame can be drawing it.
    if (!mb_Ready) {
        delete b;
        return;
    }
    m_ReleasedVertexBuffers.push_back(b);
}

void PCBufferMgr::Retire(PCDynVertexBuffer* b) {
    // The map is keyed by format, so the buffer is searched by pointer. Once erased, the next
    // request for that format makes a new ring.
    for (auto it = m_DynBuffers.begin(); it != m_DynBuffers.end(); ++it) {
        if (it->second == b) {
            m_DynBuffers.erase(it);
            break;
        }
    }
    m_ReleasedDynBuffers.push_back(b);
}

void PCBufferMgr::Retire(PCIndexBuffer* b) {
    Unlist(m_IndexBuffers, b);
    if (!mb_Ready) {
        delete b;
        return;
    }
    m_ReleasedIndexBuffers.push_back(b);
}

// The lists are cleared after the deletes, so no buffer is destroyed twice.
void PCBufferMgr::DestroyReleased(bool with_dynamic) {
    for (PCIndexBuffer* b : m_ReleasedIndexBuffers) delete b;
    m_ReleasedIndexBuffers.clear();
    for (PCVertexBuffer* b : m_ReleasedVertexBuffers) delete b;
    m_ReleasedVertexBuffers.clear();
    if (!with_dynamic) return;
    for (PCDynVertexBuffer* b : m_ReleasedDynBuffers) delete b;
    m_ReleasedDynBuffers.clear();
}

void PCBufferMgr::DropQuadBuffer() {
    if (!mp_QuadBuffer) return;
    mp_QuadBuffer->Release();
    mp_QuadBuffer = nullptr;
}

void PCBufferMgr::OnFlip() {
    // The first batch after the flip then starts at vertex 0 and is uploaded with discard.
    for (auto& [format, b] : m_DynBuffers) b->mul_BatchStart = b->mul_Cursor = b->mul_BatchCount = 0;
    DestroyReleased(false);
}

void PCBufferMgr::OnDeviceLost() {
    DropQuadBuffer();
    // Released buffers still hold device parts and are no longer on the live lists, so the loops
    // below would miss them.
    DestroyReleased(true);
    for (PCIndexBuffer* b : m_IndexBuffers) b->ReleaseDevice();
    for (PCVertexBuffer* b : m_VertexBuffers) b->ReleaseDevice();
    for (auto& [format, b] : m_DynBuffers) b->ReleaseDevice();
}

void PCBufferMgr::OnDeviceReset() {
    // Creation marks each copy dirty, so asking for the upload sends it whole.
    for (PCIndexBuffer* b : m_IndexBuffers) b->Init(true);
    for (PCVertexBuffer* b : m_VertexBuffers) b->Init(true);
    // A ring's content is written again every frame.
    for (auto& [format, b] : m_DynBuffers) b->Init(false);
}

// Reference counts are not consulted: pointers still held elsewhere are invalid afterwards.
// Emptied lists make a second call harmless, as when the destructor follows an explicit close, and
// SetDevice can then take a new device.
void PCBufferMgr::Close() {
    DropQuadBuffer();
    DestroyReleased(true);
    for (PCIndexBuffer* b : m_IndexBuffers) delete b;
    m_IndexBuffers.clear();
    for (PCVertexBuffer* b : m_VertexBuffers) delete b;
    m_VertexBuffers.clear();
    for (auto& [format, b] : m_DynBuffers) delete b;
    m_DynBuffers.clear();
    mp_Device = nullptr;
    mb_Ready = false;
}
