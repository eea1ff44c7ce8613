#pragma once
// Reference-counted objects of the base library. Counts are plain, not atomic:
// references are taken and dropped under the lock of whatever holds them.

#include <cstdint>

namespace zun {

class RefCountedObject {
public:
    RefCountedObject() = default;
    RefCountedObject(const RefCountedObject&) = delete;
    RefCountedObject& operator=(const RefCountedObject&) = delete;
    // Destroys the object; the class decides where its memory goes.
    virtual ~RefCountedObject() = default;

    int32_t m_iRefCount = 0;
};

}  // namespace zun

// Drops one reference; the object is deleted when the last one goes.
template <class T>
void RefPtr_Release(T*& ref) {
    if (!ref) return;
    T* obj = ref;
    ref = nullptr;
    if (obj->m_iRefCount-- == 1) delete obj;
}

// Points `ref` at `obj`, dropping the old object and taking a reference on the
// new one. Nothing happens when it already points there.
template <class T>
void RefPtr_Assign(T*& ref, T* obj) {
    if (ref == obj) return;
    RefPtr_Release(ref);
    ref = obj;
    if (obj) ++obj->m_iRefCount;
}

// A counted reference: null or a pointer that holds one reference.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* obj) { RefPtr_Assign(m_p, obj); }  // NOLINT
    RefPtr(const RefPtr& o) { RefPtr_Assign(m_p, o.m_p); }
    RefPtr& operator=(const RefPtr& o) {
        RefPtr_Assign(m_p, o.m_p);
        return *this;
    }
    RefPtr& operator=(T* obj) {
        RefPtr_Assign(m_p, obj);
        return *this;
    }
    ~RefPtr() { RefPtr_Release(m_p); }
    void Release() { RefPtr_Release(m_p); }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};
