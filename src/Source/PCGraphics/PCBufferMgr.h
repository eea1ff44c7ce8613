#pragma once
// Vertex and index buffers of the renderer. Every buffer keeps a
// system-memory copy and mirrors it into a device buffer of the default pool,
// so that a lost device is rebuilt from the copies. Static vertex buffers and
// index buffers are uploaded whole when their copy changed; dynamic vertex
// buffers (one per format word) are rings written batch by batch, discarded
// at the first batch of a frame and appended to without overwriting after
// it. Buffers are reference counted; a buffer released by its last holder is
// destroyed at the next flip (dynamic ones at the next device loss or close),
// so that the frame that used it can still draw it. Main thread (the holder
// of the device's context).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Platform/Graphics/GfxDevice.h"

class PCBufferMgr;

// Exit code of a device buffer that cannot be created.
constexpr int32_t PC_EXIT_BUFFER_FAILED = 1002;

class PCVertexBufferBase {
public:
    virtual ~PCVertexBufferBase();
    // Creates the device buffer when absent; the copy is then dirty, and sent
    // at once when `upload` is set.
    virtual void Init(bool upload) = 0;
    // Releases the device buffer; the copy stays.
    virtual void ReleaseDevice();
    virtual void Upload() = 0;
    // Drops one reference; at zero the buffer joins its released list.
    virtual void Release() = 0;

    gfx::VertexBuffer* mp_Buffer = nullptr;  // absent while the device is lost
    std::unique_ptr<uint8_t[]> mp_Data;       // capacity x stride bytes
    uint32_t mul_Capacity = 0;                // in vertices
    uint32_t mul_Stride = 0;
    uint32_t mul_Format = 0;                  // fixed-function format word
    uint8_t muc_Dirty = 0;
    uint32_t mul_RefCount = 1;

protected:
    PCVertexBufferBase(PCBufferMgr* mgr, uint32_t count, uint32_t stride, uint32_t format);
    // Creates the device buffer with the usage; false (exit code 1002 and the
    // error line) when the device refuses it.
    bool CreateDeviceBuffer(uint32_t usage, const char* operation);
    PCBufferMgr* mp_Mgr;
};

// A vertex buffer filled once by its owner: write the copy, set the dirty
// byte; the stream binding uploads it.
class PCVertexBuffer : public PCVertexBufferBase {
public:
    PCVertexBuffer(PCBufferMgr* mgr, uint32_t count, uint32_t stride, uint32_t format)
        : PCVertexBufferBase(mgr, count, stride, format) {}
    void Init(bool upload) override;
    void Upload() override;
    void Release() override;
};

// The per-frame ring of one format word.
class PCDynVertexBuffer : public PCVertexBufferBase {
public:
    PCDynVertexBuffer(PCBufferMgr* mgr, uint32_t count, uint32_t stride, uint32_t format)
        : PCVertexBufferBase(mgr, count, stride, format) {}
    void Init(bool upload) override;
    // Room for n vertices in the copy, grown to exactly n when smaller; the
    // ring wraps to vertex 0 when the rest does not hold them. A lock that is
    // never uploaded leaves the cursor, so the next lock reuses the vertices.
    uint8_t* Lock(uint32_t n);
    // Sends the locked batch and moves the cursor past it.
    void Upload() override;
    void Release() override;

    uint32_t mul_BatchStart = 0;  // in vertices: the base vertex of the batch's draw
    uint32_t mul_Cursor = 0;
    uint32_t mul_BatchCount = 0;
};

class PCIndexBuffer {
public:
    PCIndexBuffer(PCBufferMgr* mgr, uint32_t count);
    ~PCIndexBuffer();
    PCIndexBuffer(const PCIndexBuffer&) = delete;
    PCIndexBuffer& operator=(const PCIndexBuffer&) = delete;

    void Init(bool upload);
    // False when the capacity already holds `count` indices; otherwise the
    // copy and the device buffer are made anew at that size (contents lost).
    bool Grow(uint32_t count);
    void Upload();
    void ReleaseDevice();
    void Release();
    uint16_t* Indices() { return reinterpret_cast<uint16_t*>(mp_Data.get()); }

    gfx::IndexBuffer* mp_Buffer = nullptr;
    std::unique_ptr<uint8_t[]> mp_Data;  // capacity x 2 bytes
    uint32_t mul_Capacity = 0;           // in indices
    uint8_t muc_Dirty = 0;
    uint32_t mul_RefCount = 1;

private:
    PCBufferMgr* mp_Mgr;
};

class PCBufferMgr {
public:
    PCBufferMgr() = default;
    ~PCBufferMgr();
    PCBufferMgr(const PCBufferMgr&) = delete;
    PCBufferMgr& operator=(const PCBufferMgr&) = delete;

    // The device the buffers are made on (not owned); taken once: later
    // calls keep the first device until Close. Static and index buffers made
    // without a device keep their copies only until it comes.
    void SetDevice(gfx::Device* device);
    gfx::Device* GetDevice() const { return mp_Device; }

    PCIndexBuffer* CreateIndexBuffer(uint32_t count);
    PCVertexBuffer* CreateVertexBuffer(uint32_t count, uint32_t stride, uint32_t format);
    // The dynamic buffer of the format word, made on first request; every
    // call adds a reference. Keyed by the format word alone: an existing
    // buffer is returned whatever count and stride it was made with.
    PCDynVertexBuffer* GetDynVertexBuffer(uint32_t count, uint32_t stride, uint32_t format);
    // The ring of the format word when one exists, without a reference.
    PCDynVertexBuffer* FindDynVertexBuffer(uint32_t format) const {
        auto it = m_DynBuffers.find(format);
        return it == m_DynBuffers.end() ? nullptr : it->second;
    }
    // The shared buffer of quads (4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3 for quad q)
    // holding at least n quads. The manager keeps its reference.
    PCIndexBuffer* GetQuadIndexBuffer(uint32_t n);

    // At every flip: the rings start again at vertex 0, and released static
    // and index buffers are destroyed.
    void OnFlip();
    // Before a device reset: device buffers released (copies kept), released
    // buffers destroyed, the quad buffer forgotten.
    void OnDeviceLost();
    // After a reset: static and index buffers sent again from their copies;
    // rings recreated empty.
    void OnDeviceReset();
    // Destroys every buffer and forgets the device.
    void Close();

    // Called by the buffers' Release at their last reference; without a
    // device a static or index buffer is destroyed at once.
    void Retire(PCVertexBuffer* buffer);
    void Retire(PCDynVertexBuffer* buffer);
    void Retire(PCIndexBuffer* buffer);

    // What the manager holds (counts for tests and the device reports).
    size_t GetIndexBufferCount() const { return m_IndexBuffers.size(); }
    size_t GetReleasedIndexBufferCount() const { return m_ReleasedIndexBuffers.size(); }
    size_t GetVertexBufferCount() const { return m_VertexBuffers.size(); }
    size_t GetReleasedVertexBufferCount() const { return m_ReleasedVertexBuffers.size(); }
    size_t GetDynVertexBufferCount() const { return m_DynBuffers.size(); }
    size_t GetReleasedDynVertexBufferCount() const { return m_ReleasedDynBuffers.size(); }

private:
    void DestroyReleased(bool with_dynamic);
    void DropQuadBuffer();

    gfx::Device* mp_Device = nullptr;
    bool mb_Ready = false;
    std::vector<PCIndexBuffer*> m_IndexBuffers;
    std::vector<PCIndexBuffer*> m_ReleasedIndexBuffers;
    PCIndexBuffer* mp_QuadBuffer = nullptr;
    std::vector<PCVertexBuffer*> m_VertexBuffers;
    std::vector<PCVertexBuffer*> m_ReleasedVertexBuffers;
    std::map<uint32_t, PCDynVertexBuffer*> m_DynBuffers;
    std::vector<PCDynVertexBuffer*> m_ReleasedDynBuffers;
};

// The renderer's instance.
extern PCBufferMgr g_BufferMgr;
