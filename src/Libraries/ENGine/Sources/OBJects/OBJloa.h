#pragma once
// The object code's side of the loader tables: the 32-bit engine address by
// which the tables know a record, and forgetting a record that is freed.

#include <cstdint>

// The engine address of a record as the loader tables hold it (0 for null).
uint32_t OBJ_ul_LoaderAddress(const void* p);
// The record of such an address (null for 0).
void* OBJ_p_FromLoaderAddress(uint32_t address);
// The record is being freed: it leaves the loaded-object tables...
void OBJ_ForgetLoadedAddress(const void* p);
// ...and every handle that names it.
void OBJ_ForgetInHandles(void* p);
// The record loaded for a key, null when none is.
void* OBJ_p_LoadedForKey(uint32_t key);

// The file of the reference being resolved, in the shared read buffer; null
// (with a trace naming the caller) when the archive lacks the file and no
// speed-mode stream is read.
uint8_t* OBJ_pc_ReadReferencedFile(uint32_t locator, uint32_t* length, const char* caller);
