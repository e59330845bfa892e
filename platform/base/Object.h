// CObject: the root of the layer's classes, with run-time class information.
#pragma once

// Provides run-time class information as a chain in which each record names its class and points
// to its base's record. DECLARE_DYNAMIC declares a class's record and IMPLEMENT_DYNAMIC defines
// it, linked to the base, while the virtual GetRuntimeClass yields the record of the object's
// actual class.
struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

// Leaves the access at public for whatever follows it in the class.
#define DECLARE_DYNAMIC(cls)               \
public:                                    \
    static const CRuntimeClass class##cls; \
    const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(cls, base)      \
    const CRuntimeClass cls::class##cls { \
#cls, RUNTIME_CLASS(base)         \
    };                                    \
    const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }

class CObject {
public:
    static const CRuntimeClass classCObject;

    CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const;
};
