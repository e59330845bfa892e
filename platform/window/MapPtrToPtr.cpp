/*
 * Wraps a hash table keyed by the pointer's address. The objects pointed to are neither read nor
 * owned, so removing a key deletes none of them.
 */
#include "MapPtrToPtr.h"

CMapPtrToPtr::CMapPtrToPtr(int) {}

bool CMapPtrToPtr::Lookup(void* key, void*& value) const
{
    const auto it = m_table.find(key);
    if (it == m_table.end())
        return false;
    value = it->second;
    return true;
}

// A key already present gets the new value.
void CMapPtrToPtr::SetAt(void* key, void* value) { m_table[key] = value; }

bool CMapPtrToPtr::RemoveKey(void* key) { return m_table.erase(key) > 0; }
