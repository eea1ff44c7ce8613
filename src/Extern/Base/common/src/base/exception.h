#pragma once
// The base library's exceptions: fixed-size records thrown and caught by value.

#include <cstdint>

#include "Extern/Base/common/src/base/refptr.h"

namespace zun {

class Exception {
public:
    static constexpr uint32_t kMessageRoom = 4096;
    // Keeps at most 4095 characters of the message.
    explicit Exception(const char* message);
    const char* GetMessage() const { return m_szMessage; }

    char m_szMessage[kMessageRoom];
};

// Thrown when an allocator has no memory left ("There is not enough memory!").
class MemoryException : public Exception {
public:
    using Exception::Exception;
};

// File error codes carried by FileException.
enum FileErrorCode : int32_t {
    FILE_ERROR_EXISTS = 0,
    FILE_ERROR_NOT_FOUND = 1,
    FILE_ERROR_PATH_NOT_FOUND = 2,
    FILE_ERROR_VIRTUAL_PATH_NOT_FOUND = 3,
    FILE_ERROR_TOO_MANY_OPEN_FILES = 4,
    FILE_ERROR_ACCESS_DENIED = 5,
    FILE_ERROR_DISK_FULL = 6,
    FILE_ERROR_DEVICE_NOT_READY = 7,
    FILE_ERROR_OTHER = 9,
};

class FileException : public Exception {
public:
    static constexpr uint32_t kPathRoom = 256;
    // Copies both paths, takes a reference on the device that serves the path
    // and appends " - Virtual Path: " and the virtual path to the message.
    FileException(const char* message, const char* virtual_path, const char* device_path,
                  RefCountedObject* device, int32_t error_code, uint32_t system_error);
    FileException(const FileException& o);
    FileException& operator=(const FileException& o);
    ~FileException();

    char m_szVirtualPath[kPathRoom];
    char m_szDevicePath[kPathRoom];
    RefCountedObject* m_pDevice = nullptr;
    int32_t m_iErrorCode;
    uint32_t m_uiSystemError;
};

class FileNotFoundException : public FileException {
public:
    using FileException::FileException;
};

class FileExistsException : public FileException {
public:
    using FileException::FileException;
};

}  // namespace zun
