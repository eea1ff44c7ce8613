/*
 * Fills and copies fixed-size exception records, so that a thrown error carries its texts in its
 * own arrays instead of pointing into the thrower's buffers. The base constructor stores the
 * message first; the file variant then copies both paths, takes a device reference and extends the
 * message in place. Null texts become empty ones.
 */
#include "Extern/Base/common/src/base/exception.h"

#include <cstring>

#include "Extern/Base/common/src/base/strutil.h"

namespace zun {

Exception::Exception(const char* message) {
    StrCopyBounded(m_szMessage, message ? message : "", kMessageRoom, kMessageRoom);
}

FileException::FileException(const char* message, const char* virtual_path, const char* device_path,
                             RefCountedObject* device, int32_t error_code, uint32_t system_error)
    : Exception(message), m_iErrorCode(error_code), m_uiSystemError(system_error) {
    StrCopyBounded(m_szVirtualPath, virtual_path ? virtual_path : "", kPathRoom, kPathRoom);
    StrCopyBounded(m_szDevicePath, device_path ? device_path : "", kPathRoom, kPathRoom);
    RefPtr_Assign(m_pDevice, device);
    // Each step writes at the current end with the room that is left, so a long message loses the
    // tail of the suffix or path instead of overrunning the array.
    uint32_t used = static_cast<uint32_t>(std::strlen(m_szMessage));
    used += StrCopyBounded(m_szMessage + used, " - Virtual Path: ", kMessageRoom, kMessageRoom - used);
    StrCopyBounded(m_szMessage + used, m_szVirtualPath, kMessageRoom, kMessageRoom - used);
}

FileException::FileException(const FileException& o) : Exception(o) {
    std::memcpy(m_szVirtualPath, o.m_szVirtualPath, kPathRoom);
    std::memcpy(m_szDevicePath, o.m_szDevicePath, kPathRoom);
    m_iErrorCode = o.m_iErrorCode;
    m_uiSystemError = o.m_uiSystemError;
    RefPtr_Assign(m_pDevice, o.m_pDevice);
}

FileException& FileException::operator=(const FileException& o) {
    if (this == &o) return *this;
    Exception::operator=(o);
    std::memcpy(m_szVirtualPath, o.m_szVirtualPath, kPathRoom);
    std::memcpy(m_szDevicePath, o.m_szDevicePath, kPathRoom);
    m_iErrorCode = o.m_iErrorCode;
    m_uiSystemError = o.m_uiSystemError;
    RefPtr_Assign(m_pDevice, o.m_pDevice);
    return *this;
}

FileException::~FileException() { RefPtr_Release(m_pDevice); }

}  // namespace zun
