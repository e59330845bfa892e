// CMapPtrToPtr: a table from pointers to pointers.
#pragma once

#include "Object.h"

#include <unordered_map>

class CMapPtrToPtr : public CObject {
public:
    // The toolkit's table grows by itself; the block size is accepted as a hint only.
    explicit CMapPtrToPtr(int blockSize = 10);

    // False, with `value` unchanged, when the key is not in the table.
    bool Lookup(void* key, void*& value) const;
    void SetAt(void* key, void* value);
    bool RemoveKey(void* key);

private:
    std::unordered_map<void*, void*> m_table;
};
